#include "backup/XpressHuffman.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr unsigned kLookupBits = XpressHuffman::kMaxCodeLength;
constexpr std::size_t kLookupSize = std::size_t{1} << kLookupBits;

// One entry per 15-bit prefix: the symbol in the high bits, its code length
// in the low four. A complete table leaves no entry with length 0.
using LookupTable = std::array<std::uint16_t, kLookupSize>;

std::uint8_t codeLength(std::span<const std::uint8_t> table, std::size_t symbol) {
  const std::uint8_t b = table[symbol / 2];
  return static_cast<std::uint8_t>((symbol & 1) ? (b >> 4) : (b & 0x0F));
}

// Canonical codes: shorter codes first, equal lengths in symbol order, so
// each symbol owns one contiguous run of 2^(15 - length) prefixes. The run
// total must be exactly the code space: short of it, some bit patterns would
// decode to nothing; over it, two symbols would share a pattern.
bool buildLookup(std::span<const std::uint8_t> table, LookupTable& lookup) {
  std::array<std::uint16_t, XpressHuffman::kMaxCodeLength + 1> count{};
  for (std::size_t s = 0; s < XpressHuffman::kSymbols; ++s) ++count[codeLength(table, s)];
  std::uint32_t space = 0;
  for (unsigned len = 1; len <= XpressHuffman::kMaxCodeLength; ++len) space += std::uint32_t{count[len]} << (15 - len);
  if (space != kLookupSize) return false;

  std::array<std::uint32_t, XpressHuffman::kMaxCodeLength + 1> next{};
  std::uint32_t start = 0;
  for (unsigned len = 1; len <= XpressHuffman::kMaxCodeLength; ++len) {
    next[len] = start;
    start += std::uint32_t{count[len]} << (15 - len);
  }
  for (std::size_t s = 0; s < XpressHuffman::kSymbols; ++s) {
    const unsigned len = codeLength(table, s);
    if (len == 0) continue;
    const std::uint32_t run = std::uint32_t{1} << (15 - len);
    std::fill_n(lookup.begin() + next[len], run, static_cast<std::uint16_t>((s << 4) | len));
    next[len] += run;
  }
  return true;
}

// The bit reader of one block: 32 bits with the next bit at the top, of
// which 16 + extra are real. The 16-bit refills and the extra length bytes
// advance one cursor, so the reader must refill exactly when the published
// decoder does, or length bytes would be taken from the wrong place.
struct BitReader {
  const std::uint8_t* in;
  std::size_t size;
  std::size_t pos;
  std::uint32_t bits = 0;
  int extra = 16;
  // Bits at the bottom of the buffer that lie past the end of the input
  // (read as zeros). Harmless until the decoder consumes one of them.
  unsigned missing = 0;

  std::uint32_t word() {
    if (pos + 2 <= size) {
      const std::uint32_t w = in[pos] | (std::uint32_t{in[pos + 1]} << 8);
      pos += 2;
      return w;
    }
    // A half word counts as missing whole: its high byte, the one consumed
    // first, is the absent one.
    std::uint32_t w = 0;
    if (pos < size) w = in[pos];
    pos += 2;
    missing += 16;
    return w;
  }

  void start() {
    bits = word() << 16;
    bits |= word();
    extra = 16;
  }

  void consume(unsigned n) {
    bits <<= n;
    extra -= static_cast<int>(n);
    if (extra < 0) {
      bits |= word() << static_cast<unsigned>(-extra);
      extra += 16;
    }
  }

  bool overrun() const { return missing > static_cast<unsigned>(16 + extra); }

  std::optional<std::uint32_t> byte() {
    if (pos >= size) return std::nullopt;
    return in[pos++];
  }
  std::optional<std::uint32_t> u16() {
    if (pos > size || size - pos < 2) return std::nullopt;
    const std::uint32_t v = in[pos] | (std::uint32_t{in[pos + 1]} << 8);
    pos += 2;
    return v;
  }
  std::optional<std::uint32_t> u32() {
    if (pos > size || size - pos < 4) return std::nullopt;
    std::uint32_t v;
    std::memcpy(&v, in + pos, 4);
    pos += 4;
    return v;
  }
};

// The match length after a length class of 15: one byte, or when that is
// 255 a 16-bit value, or when that is 0 a 32-bit one. Each counts from 15;
// the longer forms hold the whole length minus 3 and may not undercut 15.
std::optional<std::uint64_t> longLength(BitReader& r) {
  const auto b = r.byte();
  if (!b) return std::nullopt;
  if (*b != 255) return std::uint64_t{*b} + 15;
  const auto w = r.u16();
  if (!w) return std::nullopt;
  std::uint64_t len = *w;
  if (len == 0) {
    const auto d = r.u32();
    if (!d) return std::nullopt;
    len = *d;
  }
  if (len < 15) return std::nullopt;
  return len;
}

// Copies a match whose source starts dist bytes back; the source may run
// into the bytes being written (dist < len repeats the last dist bytes).
// slack: writable bytes after the len copied, which lets the copy move
// 8 bytes at a time and spill harmlessly into output not yet written.
inline void copyMatch(std::uint8_t* o, std::size_t dist, std::size_t len, std::size_t slack) {
  const std::uint8_t* src = o - dist;
  if (dist >= 8 && slack >= 8) {
    for (std::size_t i = 0; i < len; i += 8) std::memcpy(o + i, src + i, 8);
  } else if (dist == 1) {
    std::memset(o, *src, len);
  } else if (dist >= len) {
    std::memcpy(o, src, len);
  } else {
    for (std::size_t i = 0; i < len; ++i) o[i] = src[i];
  }
}

}  // namespace

bool XpressHuffman::tableIsComplete(std::span<const std::uint8_t> table) {
  if (table.size() < kTableBytes) return false;
  std::uint32_t space = 0;
  for (std::size_t s = 0; s < kSymbols; ++s) {
    const unsigned len = codeLength(table, s);
    if (len != 0) space += std::uint32_t{1} << (15 - len);
  }
  return space == kLookupSize;
}

std::optional<std::size_t> XpressHuffman::decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  const std::size_t outSize = out.size();
  std::uint8_t* const o = out.data();
  std::size_t outPos = 0;
  std::size_t inPos = 0;
  LookupTable lookup;

  while (outPos < outSize) {
    if (inPos > in.size() || in.size() - inPos < kTableBytes) return std::nullopt;
    if (!buildLookup(in.subspan(inPos, kTableBytes), lookup)) return std::nullopt;
    BitReader r{in.data(), in.size(), inPos + kTableBytes};
    r.start();
    // A match may run past the block's end; the next block then starts
    // where the match ended.
    const std::size_t blockEnd = outSize - outPos > kBlockOutput ? outPos + kBlockOutput : outSize;
    while (outPos < blockEnd) {
      const std::uint16_t entry = lookup[r.bits >> (32 - kLookupBits)];
      r.consume(entry & 0x0F);
      const unsigned symbol = entry >> 4;
      if (symbol < 256) {
        o[outPos++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      // Symbol 256 doubles as the end marker, which only counts once the
      // output is complete; before that it is a match of 3 at distance 1.
      const unsigned match = symbol - 256;
      const unsigned distBits = match >> 4;
      std::uint64_t len = match & 0x0F;
      if (len == 15) {
        const auto l = longLength(r);
        if (!l) return std::nullopt;
        len = *l;
      }
      len += 3;
      std::size_t dist = std::size_t{1} << distBits;
      if (distBits != 0) {
        dist += r.bits >> (32 - distBits);
        r.consume(distBits);
      }
      if (dist > outPos) return std::nullopt;
      const std::size_t room = outSize - outPos;
      const std::size_t n = len < room ? static_cast<std::size_t>(len) : room;
      const std::size_t tail = room - n;
      copyMatch(o + outPos, dist, n, tail >= 8 ? 8 : 0);
      outPos += n;
    }
    if (r.overrun()) return std::nullopt;
    inPos = r.pos;
  }
  return outPos;
}
