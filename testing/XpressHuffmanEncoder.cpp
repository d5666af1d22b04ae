#include "testing/XpressHuffmanEncoder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <utility>

namespace synth {

namespace {

constexpr std::size_t kBlock = 65536;
constexpr std::size_t kSymbols = 512;
constexpr unsigned kMaxCodeLength = 15;
constexpr std::size_t kMinMatch = 3;
// 15 distance bits above the implicit top bit reach back 65535 bytes.
constexpr std::size_t kMaxDistance = 65535;
constexpr unsigned kHashBits = 15;
constexpr int kChainDepth = 24;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

struct Token {
  std::uint32_t length = 0;  // 0: a literal
  std::uint32_t distance = 0;
  std::uint8_t literal = 0;
};

unsigned floorLog2(std::uint32_t v) {
  unsigned n = 0;
  while (v >>= 1) ++n;
  return n;
}

unsigned matchSymbol(const Token& t) {
  const std::uint32_t lengthClass = std::min<std::uint32_t>(t.length - kMinMatch, 15);
  return 256 + ((floorLog2(t.distance) << 4) | lengthClass);
}

// Huffman code lengths of at most 15 bits: while the tree is too deep,
// halve the counts (keeping every used symbol) and build it again. At least
// two symbols get a code, or the code would not fill its space.
std::array<std::uint8_t, kSymbols> codeLengths(std::array<std::uint32_t, kSymbols> freq) {
  std::size_t used = static_cast<std::size_t>(std::count_if(freq.begin(), freq.end(), [](auto f) { return f != 0; }));
  for (std::size_t s = 0; used < 2 && s < kSymbols; ++s) {
    if (freq[s] == 0) {
      freq[s] = 1;
      ++used;
    }
  }
  while (true) {
    using Node = std::pair<std::uint64_t, std::uint32_t>;  // weight, id
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
    std::vector<std::uint32_t> parent(2 * kSymbols, kNone);
    for (std::uint32_t s = 0; s < kSymbols; ++s) {
      if (freq[s] != 0) queue.push({freq[s], s});
    }
    std::uint32_t next = kSymbols;
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[a.second] = next;
      parent[b.second] = next;
      queue.push({a.first + b.first, next++});
    }
    std::array<std::uint8_t, kSymbols> lengths{};
    unsigned deepest = 0;
    for (std::uint32_t s = 0; s < kSymbols; ++s) {
      if (freq[s] == 0) continue;
      unsigned depth = 0;
      for (std::uint32_t n = s; parent[n] != kNone; n = parent[n]) ++depth;
      lengths[s] = static_cast<std::uint8_t>(std::min(depth, 255u));
      deepest = std::max(deepest, depth);
    }
    if (deepest <= kMaxCodeLength) return lengths;
    for (auto& f : freq) {
      if (f != 0) f = (f + 1) / 2;
    }
  }
}

// Canonical codes: by length, then by symbol, counting up.
std::array<std::uint16_t, kSymbols> canonicalCodes(const std::array<std::uint8_t, kSymbols>& lengths) {
  std::array<std::uint16_t, kSymbols> codes{};
  std::uint32_t code = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    for (std::size_t s = 0; s < kSymbols; ++s) {
      if (lengths[s] == len) codes[s] = static_cast<std::uint16_t>(code++);
    }
    code <<= 1;
  }
  return codes;
}

// The reader loads two 16-bit words at the start of a block and one more
// each time the bits it holds drop below 16, and takes the bytes of a long
// length from where its loads have got to. So a word is placed only once the
// bit after it is written, and the writer keeps two word slots reserved
// ahead of the bytes it appends.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {
    slotA_ = out_.size();
    slotB_ = slotA_ + 2;
    out_.resize(out_.size() + 4, 0);
  }

  void bits(std::uint32_t value, unsigned count) {
    while (count > 0) {
      if (pending_ == 16) commit();
      const unsigned take = std::min(count, 16 - pending_);
      const std::uint32_t part = (value >> (count - take)) & ((1u << take) - 1);
      word_ = (word_ << take) | part;
      pending_ += take;
      count -= take;
    }
  }

  void byte(std::uint8_t b) { out_.push_back(b); }

  // The last word, padded with zeros; the slot after it stays zero.
  void finish() { put(slotA_, static_cast<std::uint16_t>(word_ << (16 - pending_))); }

 private:
  void commit() {
    put(slotA_, static_cast<std::uint16_t>(word_));
    slotA_ = slotB_;
    slotB_ = out_.size();
    out_.resize(out_.size() + 2, 0);
    word_ = 0;
    pending_ = 0;
  }
  void put(std::size_t at, std::uint16_t w) {
    out_[at] = static_cast<std::uint8_t>(w);
    out_[at + 1] = static_cast<std::uint8_t>(w >> 8);
  }

  std::vector<std::uint8_t>& out_;
  std::size_t slotA_ = 0, slotB_ = 0;
  std::uint32_t word_ = 0;
  unsigned pending_ = 0;
};

class MatchFinder {
 public:
  explicit MatchFinder(std::span<const std::uint8_t> data)
      : data_(data), head_(std::size_t{1} << kHashBits, kNone), prev_(kBlock, kNone) {}

  // The longest earlier match at pos of at most maxLength bytes.
  Token find(std::size_t pos, std::size_t maxLength) const {
    Token best;
    if (pos + kMinMatch > data_.size() || maxLength < kMinMatch) return best;
    std::uint32_t candidate = head_[hash(pos)];
    for (int depth = 0; depth < kChainDepth && candidate != kNone; ++depth) {
      const std::size_t distance = pos - candidate;
      if (distance > kMaxDistance) break;
      std::size_t len = 0;
      while (len < maxLength && data_[candidate + len] == data_[pos + len]) ++len;
      if (len >= kMinMatch && len > best.length) {
        best.length = static_cast<std::uint32_t>(len);
        best.distance = static_cast<std::uint32_t>(distance);
        if (len == maxLength) break;
      }
      const std::uint32_t earlier = prev_[candidate % kBlock];
      if (earlier == kNone || earlier >= candidate) break;
      candidate = earlier;
    }
    return best;
  }

  void insert(std::size_t pos) {
    if (pos + kMinMatch > data_.size()) return;
    const std::uint32_t h = hash(pos);
    prev_[pos % kBlock] = head_[h];
    head_[h] = static_cast<std::uint32_t>(pos);
  }

 private:
  std::uint32_t hash(std::size_t pos) const {
    const std::uint32_t v = data_[pos] | (data_[pos + 1] << 8) | (std::uint32_t{data_[pos + 2]} << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  std::span<const std::uint8_t> data_;
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> prev_;
};

void writeLongLength(BitWriter& w, std::uint32_t length) {
  const std::uint32_t rest = length - kMinMatch;  // at least 15 here
  if (rest - 15 < 255) {
    w.byte(static_cast<std::uint8_t>(rest - 15));
    return;
  }
  w.byte(255);
  if (rest <= 0xFFFF) {
    w.byte(static_cast<std::uint8_t>(rest));
    w.byte(static_cast<std::uint8_t>(rest >> 8));
    return;
  }
  w.byte(0);
  w.byte(0);
  for (int i = 0; i < 4; ++i) w.byte(static_cast<std::uint8_t>(rest >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> XpressHuffmanEncoder::encode(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out;
  MatchFinder finder(data);
  std::size_t pos = 0;
  do {
    // Matches stop at the block's end: a reader that starts the next block
    // exactly 64 KiB on and one that lets a match run over agree then.
    const std::size_t blockEnd = std::min(data.size(), pos + kBlock);
    const bool last = blockEnd == data.size();
    std::vector<Token> tokens;
    std::array<std::uint32_t, kSymbols> freq{};
    while (pos < blockEnd) {
      Token t = finder.find(pos, blockEnd - pos);
      if (t.length == 0) {
        t.literal = data[pos];
        ++freq[t.literal];
        finder.insert(pos++);
      } else {
        ++freq[matchSymbol(t)];
        for (std::size_t i = 0; i < t.length; ++i) finder.insert(pos++);
      }
      tokens.push_back(t);
    }
    if (last) ++freq[256];

    const auto lengths = codeLengths(freq);
    const auto codes = canonicalCodes(lengths);
    for (std::size_t i = 0; i < kSymbols; i += 2) {
      out.push_back(static_cast<std::uint8_t>(lengths[i] | (lengths[i + 1] << 4)));
    }
    BitWriter w(out);
    for (const Token& t : tokens) {
      if (t.length == 0) {
        w.bits(codes[t.literal], lengths[t.literal]);
        continue;
      }
      const unsigned symbol = matchSymbol(t);
      w.bits(codes[symbol], lengths[symbol]);
      if (t.length - kMinMatch >= 15) writeLongLength(w, t.length);
      const unsigned distanceBits = floorLog2(t.distance);
      w.bits(t.distance - (1u << distanceBits), distanceBits);
    }
    if (last) w.bits(codes[256], lengths[256]);
    w.finish();
  } while (pos < data.size());
  return out;
}

}  // namespace synth
