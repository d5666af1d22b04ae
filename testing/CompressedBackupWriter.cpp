#include "testing/CompressedBackupWriter.h"

#include <algorithm>
#include <cstring>

#include "testing/XpressHuffmanEncoder.h"

namespace synth {

namespace {

constexpr std::size_t kFirstRecord = 0x1E0;
constexpr std::size_t kUnit = 512;
constexpr std::size_t kMaxChunk = 65536;
constexpr std::size_t kMaxCompressed = 0xFFFF;  // the header's 16-bit length
constexpr std::size_t kChunkHeader = 28;
constexpr std::size_t kFillerHeader = 24;
constexpr std::size_t kTableEntries = 3;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void append(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint16_t headerChecksum(const std::uint8_t* p, std::size_t words) {
  std::uint16_t x = 0;
  for (std::size_t i = 0; i < words; ++i) x ^= le16(p + 2 * i);
  return x;
}

// The size of the soft filemark at offset, or 0 when none starts there.
std::size_t filemarkAt(const std::vector<std::uint8_t>& s, std::size_t offset) {
  if (offset + 52 > s.size() || std::memcmp(&s[offset], "SFMB", 4) != 0) return 0;
  if (headerChecksum(&s[offset], 25) != le16(&s[offset + 50])) return 0;
  const std::size_t size = le16(&s[offset + 8]);
  if (size < kUnit || size % kUnit != 0 || offset + size > s.size()) return 0;
  return size;
}

std::size_t roundUp(std::size_t v, std::size_t to) { return (v + to - 1) / to * to; }

class Layout {
 public:
  Layout() {
    out_.assign(kFirstRecord, 0);
    std::memcpy(out_.data(), "MSSQLBAK", 8);
    out_[8] = 2;
    out_[12] = 3;
  }

  void chunks(std::span<const std::uint8_t> piece, std::uint64_t streamOffset) {
    std::size_t done = 0;
    while (done < piece.size()) {
      std::size_t len = std::min(kMaxChunk, piece.size() - done);
      std::vector<std::uint8_t> packed = XpressHuffmanEncoder::encode(piece.subspan(done, len));
      // Bytes that do not compress overflow the 16-bit length at 64 KiB;
      // smaller chunks of them still fit.
      while (packed.size() > kMaxCompressed && len > kUnit) {
        len = std::max(kUnit, len / 2 / kUnit * kUnit);
        packed = XpressHuffmanEncoder::encode(piece.subspan(done, len));
      }
      chunks_.push_back({out_.size(), streamOffset + done, static_cast<std::uint32_t>(len),
                         static_cast<std::uint32_t>(packed.size())});
      const std::size_t h = out_.size();
      out_.resize(h + kChunkHeader, 0);
      out_[h] = 0x21;
      out_[h + 1] = static_cast<std::uint8_t>(len / kUnit);
      put16(out_, h + 2, static_cast<std::uint32_t>(packed.size()));
      out_.insert(out_.end(), packed.begin(), packed.end());
      done += len;
    }
  }

  // Filler up to the next multiple of align, where a stored filemark goes.
  void filler(std::size_t align) {
    if (out_.size() % align == 0) return;
    const std::size_t target = roundUp(out_.size() + kFillerHeader, align);
    const std::size_t h = out_.size();
    out_.resize(target, 0);
    out_[h] = 0x24;
    put16(out_, h + 2, static_cast<std::uint32_t>(target - h - kFillerHeader));
  }

  // The table of where the last few chunks went, padded up to align and
  // closed by a copy of its 16-byte descriptor.
  void offsetTable(std::size_t align) {
    const std::size_t count = std::min(kTableEntries, chunks_.size());
    std::vector<std::uint8_t> descriptor;
    append(descriptor, 1, 2);
    append(descriptor, 1, 2);
    append(descriptor, count, 4);
    append(descriptor, 0, 8);
    const std::size_t h = out_.size();
    out_.resize(h + kFillerHeader, 0);
    out_[h] = 0x2C;
    out_.insert(out_.end(), descriptor.begin(), descriptor.end());
    for (std::size_t i = chunks_.size() - count; i < chunks_.size(); ++i) {
      append(out_, chunks_[i].streamOffset, 8);
      append(out_, chunks_[i].fileOffset, 8);
    }
    const std::size_t target = roundUp(out_.size() + descriptor.size(), align);
    out_.resize(target - descriptor.size(), 0);
    out_.insert(out_.end(), descriptor.begin(), descriptor.end());
  }

  void stored(std::span<const std::uint8_t> block) { out_.insert(out_.end(), block.begin(), block.end()); }

  CompressedBackupWriter::Result result() { return {std::move(out_), std::move(chunks_)}; }

 private:
  std::vector<std::uint8_t> out_;
  std::vector<CompressedBackupWriter::Chunk> chunks_;
};

}  // namespace

std::vector<std::uint8_t> CompressedBackupWriter::softFilemark(std::uint32_t size) {
  std::vector<std::uint8_t> b(std::max<std::uint32_t>(size, 52), 0);
  std::memcpy(b.data(), "SFMB", 4);
  b[7] = 0x80;  // the filemark attribute
  put16(b, 8, size);
  b[10] = 14;  // Windows NT
  b[11] = 1;
  put16(b, 50, headerChecksum(b.data(), 25));
  return b;
}

CompressedBackupWriter::Result CompressedBackupWriter::write(std::span<const std::uint8_t> stream) {
  std::vector<std::uint8_t> s(stream.begin(), stream.end());
  s.resize(roundUp(s.size(), kUnit), 0);

  struct Mark {
    std::size_t offset, size;
  };
  std::vector<Mark> marks;
  for (std::size_t off = 0; off < s.size(); off += kUnit) {
    if (const std::size_t size = filemarkAt(s, off)) {
      marks.push_back({off, size});
      off += size - kUnit;
    }
  }

  Layout layout;
  const std::span<const std::uint8_t> all(s);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Mark& m = marks[i];
    layout.chunks(all.subspan(pos, m.offset - pos), pos);
    if (i != 0 && i + 1 != marks.size()) {
      layout.offsetTable(m.size);
    } else {
      layout.filler(m.size);
    }
    layout.stored(all.subspan(m.offset, m.size));
    pos = m.offset + m.size;
  }
  layout.chunks(all.subspan(pos), pos);
  return layout.result();
}

}  // namespace synth
