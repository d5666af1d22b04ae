#include "backup/CompressedBackupSource.h"

#include <algorithm>
#include <cstring>

#include "backup/XpressHuffman.h"

namespace {

constexpr char kSignature[8] = {'M', 'S', 'S', 'Q', 'L', 'B', 'A', 'K'};
constexpr std::size_t kBlockHeader = 52;
constexpr std::uint32_t kUnit = 512;
constexpr std::uint32_t kMaxUnits = 128;  // a chunk never holds more than 64 KiB
constexpr std::size_t kCachedChunks = 16;
// The most a chunk's compressed bytes can take: the header's 16-bit length.
constexpr std::uint64_t kMaxChunkData = 0xFFFF;
// An offset table and its filler never reach this far; more than this
// before the next record means the chain itself is damaged.
constexpr std::uint64_t kOffsetTableLimit = 1 << 20;
constexpr std::size_t kScanWindow = 1 << 20;

std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// A tape-format block header carries the XOR of its first 25 words at +50;
// the check tells a stored filemark from the letters "SFMB" in other data.
bool blockHeaderChecks(const std::vector<std::uint8_t>& b) {
  if (b.size() < kBlockHeader) return false;
  std::uint16_t x = 0;
  for (std::size_t i = 0; i < 50; i += 2) x ^= u16(b, i);
  return x == u16(b, 50);
}

bool allZero(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to) {
  return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to),
                     [](std::uint8_t v) { return v == 0; });
}

std::string hex(std::uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v != 0);
  return "0x" + s;
}

}  // namespace

CompressedBackupSource::CompressedBackupSource(std::unique_ptr<ByteSource> file) : file_(std::move(file)) {}

bool CompressedBackupSource::isCompressedBackup(const ByteSource& file) {
  std::uint8_t head[sizeof kSignature];
  return file.readAt(0, head, sizeof head) == sizeof head && std::memcmp(head, kSignature, sizeof head) == 0;
}

std::unique_ptr<CompressedBackupSource> CompressedBackupSource::open(std::unique_ptr<ByteSource> file) {
  if (!file || !isCompressedBackup(*file)) return nullptr;
  std::unique_ptr<CompressedBackupSource> source(new CompressedBackupSource(std::move(file)));
  source->buildIndex();
  return source;
}

std::uint64_t CompressedBackupSource::size() const { return streamSize_; }

std::size_t CompressedBackupSource::chunkCount() const { return chunkCount_; }

std::vector<CompressedBackupSource::Damage> CompressedBackupSource::damage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return damage_;
}

std::vector<std::uint8_t> CompressedBackupSource::readFile(std::uint64_t offset, std::size_t length) const {
  std::vector<std::uint8_t> b(length);
  b.resize(file_->readAt(offset, b.data(), length));
  return b;
}

void CompressedBackupSource::noteDamage(std::uint64_t fileOffset, std::string reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  damage_.push_back({fileOffset, std::move(reason)});
}

void CompressedBackupSource::addPiece(std::uint64_t fileOffset, std::uint64_t dataOffset, std::uint32_t dataLength,
                                      std::uint32_t streamLength, bool stored) {
  pieces_.push_back({streamSize_, fileOffset, dataOffset, dataLength, streamLength, stored});
  streamSize_ += streamLength;
}

CompressedBackupSource::Record CompressedBackupSource::recordAt(std::uint64_t offset) const {
  Record r;
  const std::vector<std::uint8_t> h = readFile(offset, kBlockHeader);
  if (h.size() < 4) return r;
  const std::uint32_t length = u16(h, 2);

  if (std::memcmp(h.data(), "SFMB", 4) == 0) {
    if (!blockHeaderChecks(h)) return r;
    // A filemark's first stream starts where the block ends: its own size.
    const std::uint32_t blockSize = u16(h, 8);
    if (blockSize < kUnit || blockSize % kUnit != 0) return r;
    r.kind = RecordKind::Stored;
    r.streamLength = blockSize;
    r.next = offset + blockSize;
  } else if (h[0] == kChunk) {
    const std::uint32_t units = h[1];
    if (units == 0 || units > kMaxUnits || length <= XpressHuffman::kTableBytes) return r;
    r.kind = RecordKind::Chunk;
    r.next = offset + kChunkHeader + length;
    r.streamLength = units * kUnit;
  } else if ((h[0] == kFiller || h[0] == kOffsetTable) && h[1] == 0) {
    // Both headers were zero past their length in every file seen, which
    // keeps stray bytes from passing for them.
    if (h.size() < kFillerHeader || !allZero(h, 4, kFillerHeader)) return r;
    if (h[0] == kOffsetTable) {
      if (length != 0) return r;
      r.kind = RecordKind::OffsetTable;
      r.next = offset + kFillerHeader;
      return r;
    }
    r.kind = RecordKind::Filler;
    r.next = offset + kFillerHeader + length;
  } else {
    return r;
  }
  r.cut = r.next > fileSize_;
  return r;
}

bool CompressedBackupSource::tableCompleteAt(std::uint64_t offset) const {
  return XpressHuffman::tableIsComplete(readFile(offset + kChunkHeader, XpressHuffman::kTableBytes));
}

bool CompressedBackupSource::chunkDecodes(std::uint64_t offset, std::uint64_t end) const {
  const std::vector<std::uint8_t> h = readFile(offset, kChunkHeader);
  if (h.size() < kChunkHeader) return false;
  const std::uint64_t dataEnd = end != 0 ? end : offset + kChunkHeader + u16(h, 2);
  if (dataEnd < offset + kChunkHeader) return false;
  const std::vector<std::uint8_t> in =
      readFile(offset + kChunkHeader, static_cast<std::size_t>(dataEnd - offset - kChunkHeader));
  std::vector<std::uint8_t> out(std::size_t{h[1]} * kUnit);
  return XpressHuffman::decode(in, out).has_value();
}

// The next offset at or after from where a stored filemark or a chunk that
// decodes starts (or a record cut by the end, which the walk reports), or
// the end of the file.
std::uint64_t CompressedBackupSource::resynchronise(std::uint64_t from) const {
  // The window grows from small, since the next record is usually near and
  // a damaged file may need many short scans.
  std::size_t window = 4096;
  for (std::uint64_t base = from; base < fileSize_; base += window, window = std::min(window * 2, kScanWindow)) {
    const std::vector<std::uint8_t> w = readFile(base, window + 4);
    if (w.empty()) break;
    const std::size_t n = std::min(w.size(), window);
    for (std::size_t i = 0; i < n; ++i) {
      const bool filemark = i + 4 <= w.size() && std::memcmp(&w[i], "SFMB", 4) == 0;
      const bool chunk = w[i] == kChunk && i + 4 <= w.size() && w[i + 1] != 0 && w[i + 1] <= kMaxUnits &&
                         u16(w, i + 2) > XpressHuffman::kTableBytes;
      if (!filemark && !chunk) continue;
      const Record r = recordAt(base + i);
      if (r.kind == RecordKind::Stored) return base + i;
      if (r.kind == RecordKind::Chunk && tableCompleteAt(base + i) && (r.cut || chunkDecodes(base + i))) {
        return base + i;
      }
    }
  }
  return fileSize_;
}

void CompressedBackupSource::buildIndex() {
  fileSize_ = file_->size();
  if (fileSize_ < kFirstRecord) {
    noteDamage(0, "the file ends inside its " + std::to_string(kFirstRecord) + "-byte header");
    return;
  }
  std::uint64_t p = kFirstRecord;
  // Every step moves p forward, so the walk ends.
  while (p < fileSize_) {
    const Record r = recordAt(p);
    RecordKind kind = r.kind;
    std::uint64_t next = r.next;
    if (kind == RecordKind::Chunk && (r.cut || (next < fileSize_ && recordAt(next).kind == RecordKind::Unknown))) {
      // The chain breaks after this chunk: either the bytes after it are
      // damaged, or its own header is. Its code-length table has to vouch
      // for it, and the next record found after that table shows whether
      // its length was right.
      const bool tableOk = tableCompleteAt(p);
      const std::uint64_t q = resynchronise(tableOk ? p + kChunkHeader + XpressHuffman::kTableBytes : p + 1);
      if (r.cut && q >= fileSize_) {
        noteDamage(p, "the last chunk is cut by the end of the file: " + std::to_string(fileSize_ - p) + " of its " +
                          std::to_string(next - p) + " bytes are present");
        return;
      }
      if (!tableOk) {
        kind = RecordKind::Unknown;
      } else if (q < next) {
        noteDamage(p, "the chunk's length runs " + std::to_string(next - q) + " bytes past the next record at " +
                          hex(q) + "; taken as ending there");
        next = q;
      } else if (q > next && q - next <= kMaxChunkData && !chunkDecodes(p) && chunkDecodes(p, q)) {
        noteDamage(p, "the chunk's length falls " + std::to_string(q - next) + " bytes short of the next record at " +
                          hex(q) + "; taken as ending there");
        next = q;
      }
    } else if (r.cut) {
      if (resynchronise(p + 1) >= fileSize_) {
        noteDamage(p, "the last record is cut by the end of the file: " + std::to_string(fileSize_ - p) + " of its " +
                          std::to_string(next - p) + " bytes are present");
        return;
      }
      kind = RecordKind::Unknown;
    }
    switch (kind) {
      case RecordKind::Chunk: {
        const std::uint64_t dataOffset = p + kChunkHeader;
        addPiece(p, dataOffset, static_cast<std::uint32_t>(next - dataOffset), r.streamLength, false);
        ++chunkCount_;
        p = next;
        break;
      }
      case RecordKind::Stored:
        addPiece(p, p, r.streamLength, r.streamLength, true);
        p = r.next;
        break;
      case RecordKind::Filler:
        p = r.next;
        break;
      case RecordKind::OffsetTable: {
        // The table and its filler run up to the filemark stored next.
        const std::uint64_t q = resynchronise(r.next);
        if (q - p > kOffsetTableLimit || q >= fileSize_ || recordAt(q).kind != RecordKind::Stored) {
          noteDamage(p, "an offset table not followed by a filemark: " + std::to_string(q - p) + " bytes skipped");
        }
        p = q;
        break;
      }
      case RecordKind::Unknown: {
        const std::uint64_t q = resynchronise(p + 1);
        noteDamage(p, "no record starts here: " + std::to_string(q - p) + " bytes skipped up to " + hex(q));
        p = q;
        break;
      }
    }
  }
}

std::shared_ptr<const std::vector<std::uint8_t>> CompressedBackupSource::decoded(std::size_t index) const {
  const Piece& piece = pieces_[index];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (CachedChunk& c : cache_) {
      if (c.piece == index) {
        c.lastUse = ++useClock_;
        return c.bytes;
      }
    }
  }
  // Decoding runs unlocked so that threads reading different chunks do not
  // wait on each other; two threads may decode one chunk, to the same bytes.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(piece.streamLength);
  const std::vector<std::uint8_t> in = readFile(piece.dataOffset, piece.dataLength);
  const bool ok = in.size() == piece.dataLength && XpressHuffman::decode(in, *bytes).has_value();
  if (!ok) std::fill(bytes->begin(), bytes->end(), 0);

  std::lock_guard<std::mutex> lock(mutex_);
  if (!ok && failedPieces_.insert(index).second) {
    damage_.push_back({piece.fileOffset, "the chunk for stream bytes " + hex(piece.streamOffset) + "-" +
                                             hex(piece.streamOffset + piece.streamLength) +
                                             " does not decode; they read as zeros"});
  }
  if (cache_.size() < kCachedChunks) {
    cache_.push_back({index, ++useClock_, bytes});
  } else {
    auto oldest = std::min_element(cache_.begin(), cache_.end(),
                                   [](const CachedChunk& a, const CachedChunk& b) { return a.lastUse < b.lastUse; });
    *oldest = {index, ++useClock_, bytes};
  }
  return bytes;
}

std::size_t CompressedBackupSource::readAt(std::uint64_t offset, std::uint8_t* dest, std::size_t length) const {
  if (offset >= streamSize_ || length == 0) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, streamSize_ - offset));
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                             [](std::uint64_t o, const Piece& p) { return o < p.streamOffset; });
  std::size_t index = static_cast<std::size_t>(it - pieces_.begin()) - 1;
  std::size_t done = 0;
  while (done < n && index < pieces_.size()) {
    const Piece& piece = pieces_[index];
    const std::uint64_t within = offset + done - piece.streamOffset;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, piece.streamLength - within));
    if (piece.stored) {
      const std::size_t got = file_->readAt(piece.dataOffset + within, dest + done, take);
      if (got < take) {
        std::memset(dest + done + got, 0, take - got);
        std::lock_guard<std::mutex> lock(mutex_);
        if (failedPieces_.insert(index).second) {
          damage_.push_back({piece.fileOffset, "the stored block could not be read; it reads as zeros"});
        }
      }
    } else {
      const auto bytes = decoded(index);
      std::memcpy(dest + done, bytes->data() + within, take);
    }
    done += take;
    ++index;
  }
  return done;
}
