#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "backup/XpressHuffman.h"
#include "testing/XpressHuffmanEncoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(rng());
  return b;
}

Bytes repeatedText(std::size_t n) {
  const std::string words[] = {"Northwind ", "Order Details ", "Customers ", "2155 ", "Shippers ", "\0\0\0\0"};
  std::mt19937 rng(7);
  Bytes b;
  while (b.size() < n) {
    const std::string& w = words[rng() % 6];
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

Bytes allByteValues() {
  Bytes b;
  for (int round = 0; round < 300; ++round) {
    for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>(round % 2 ? 255 - v : v));
  }
  return b;
}

// Page-like: long runs of one byte between short records, so that matches
// use the one-byte and the 16-bit length escapes.
Bytes longRuns() {
  Bytes b(200000, 0);
  const Bytes r = randomBytes(300, 3);
  for (std::size_t at = 70000; at < 70300; ++at) b[at] = r[at - 70000];
  for (std::size_t at = 140000; at < 140500; ++at) b[at] = 0xEE;
  return b;
}

struct RoundTrip {
  const char* name;
  Bytes data;
};

TEST(XpressHuffmanTest, RoundTripsAcrossBlocks) {
  const RoundTrip cases[] = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"random, four blocks", randomBytes(200000, 1)},
      {"repeated text", repeatedText(150000)},
      {"all byte values", allByteValues()},
      {"long runs", longRuns()},
      {"exactly one block", repeatedText(65536)},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = synth::XpressHuffmanEncoder::encode(c.data);
    Bytes out(c.data.size(), 0xCC);
    const auto n = XpressHuffman::decode(packed, out);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, c.data.size());
    EXPECT_TRUE(out == c.data);
  }
}

TEST(XpressHuffmanTest, StopsWhenTheOutputIsFull) {
  const Bytes data = repeatedText(100000);
  const Bytes packed = synth::XpressHuffmanEncoder::encode(data);
  Bytes out(70001);
  ASSERT_EQ(XpressHuffman::decode(packed, out), out.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
}

// A table giving the listed symbols the listed lengths, all others none.
Bytes table(std::initializer_list<std::pair<unsigned, unsigned>> lengths) {
  Bytes t(XpressHuffman::kTableBytes, 0);
  for (auto [symbol, len] : lengths) t[symbol / 2] |= static_cast<std::uint8_t>(len << ((symbol & 1) * 4));
  return t;
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 'a' has code 0 and the match symbol of class 15 at distance 1 code 1:
// the bits 0 1 give "a" and a long match whose length follows as bytes.
Bytes literalThenLongMatch(const Bytes& lengthBytes) {
  return cat(cat(table({{'a', 1}, {256 + 15, 1}}), {0x00, 0x40, 0x00, 0x00}), lengthBytes);
}

TEST(XpressHuffmanTest, ThirtyTwoBitLengthRunsPastTheBlockEnd) {
  // 255, then 0 in 16 bits, then the length minus 3 in 32 bits.
  const Bytes in = literalThenLongMatch({0xFF, 0x00, 0x00, 0x6C, 0x11, 0x01, 0x00});  // 69996
  Bytes out(70000);
  ASSERT_EQ(XpressHuffman::decode(in, out), out.size());
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t v) { return v == 'a'; }));
}

TEST(XpressHuffmanTest, MalformedStreamsGiveNothing) {
  const Bytes data = repeatedText(20000);
  const Bytes packed = synth::XpressHuffmanEncoder::encode(data);
  struct Case {
    const char* name;
    Bytes in;
    std::size_t outSize;
  };
  const Case cases[] = {
      {"cut in half", Bytes(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)), data.size()},
      {"cut inside the table", Bytes(packed.begin(), packed.begin() + 100), data.size()},
      {"no input", {}, 10},
      {"output longer than the stream", packed, data.size() + 5000},
      {"incomplete table", cat(table({{'a', 1}}), Bytes(16, 0)), 4},
      {"oversubscribed table", cat(table({{'a', 1}, {'b', 1}, {'c', 1}}), Bytes(16, 0)), 4},
      {"all lengths 15", cat(Bytes(256, 0xFF), Bytes(16, 0)), 4},
      // The match symbol first: nothing to copy from yet.
      {"distance before the start", cat(table({{'a', 1}, {256, 1}}), {0x00, 0x80, 0, 0, 0, 0}), 3},
      {"16-bit length below 15", literalThenLongMatch({0xFF, 0x05, 0x00}), 100},
      {"32-bit length below 15", literalThenLongMatch({0xFF, 0x00, 0x00, 0x03, 0, 0, 0}), 100},
      {"length bytes missing", literalThenLongMatch({0xFF, 0x00}), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(c.outSize);
    EXPECT_FALSE(XpressHuffman::decode(c.in, out).has_value());
  }
}

TEST(XpressHuffmanTest, DamagedStreamsDecodeWholeOrNotAtAll) {
  const Bytes data = repeatedText(70000);
  const Bytes packed = synth::XpressHuffmanEncoder::encode(data);
  std::mt19937 rng(11);
  Bytes out(data.size());
  int failures = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = packed;
    for (int i = 0; i < 3; ++i) damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    const auto n = XpressHuffman::decode(damaged, out);
    if (n) {
      EXPECT_EQ(*n, out.size());
    } else {
      ++failures;
    }
  }
  // Most damage shows; the rest decodes to other bytes of the same length.
  EXPECT_GT(failures, 0);
}

TEST(XpressHuffmanTest, TableCompletenessIsTheCodeSpaceFilledExactly) {
  EXPECT_TRUE(XpressHuffman::tableIsComplete(table({{'a', 1}, {256, 1}})));
  EXPECT_TRUE(XpressHuffman::tableIsComplete(table({{0, 1}, {1, 2}, {511, 2}})));
  EXPECT_FALSE(XpressHuffman::tableIsComplete(table({{0, 1}, {1, 2}})));
  EXPECT_FALSE(XpressHuffman::tableIsComplete(table({{0, 1}, {1, 1}, {2, 15}})));
  EXPECT_FALSE(XpressHuffman::tableIsComplete(Bytes(100, 0x11)));
}

}  // namespace
