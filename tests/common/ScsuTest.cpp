#include <gtest/gtest.h>

#include <vector>

#include "common/Scsu.h"

namespace {

std::u16string decodeBytes(std::vector<std::uint8_t> bytes) { return scsu::decode(ByteView(bytes)); }

struct ScsuCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::u16string text;
};

TEST(ScsuTest, DecodesTagsWindowsAndSurrogates) {
  const std::vector<ScsuCase> cases = {
      {"ascii", {0x41, 0x42}, u"AB"},
      {"unicode mode", {0x0F, 0x30, 0x42}, u"\u3042"},
      {"initial window 0 is Latin-1", {0xE9}, u"\u00E9"},
      {"select initial window 2 (Cyrillic)", {0x12, 0x9F, 0xB8}, u"\u041F\u0438"},
      {"define window 0 by offset byte", {0x18, 0x08, 0x9F}, u"\u041F"},
      {"define window by fixed offset (Greek)", {0x19, 0xFB, 0x91}, u"\u0381"},
      {"quote from static window 1", {0x02, 0x41}, u"\u00C1"},
      {"quote from dynamic window 5", {0x06, 0x82}, u"\u3042"},
      {"quote a unit in single-byte mode", {0x0E, 0x4E, 0x2D, 0x41}, u"\u4E2DA"},
      {"extended window: surrogate pair", {0x0B, 0x00, 0x00, 0x80}, u"\U00010000"},
      {"surrogates in unicode mode", {0x0F, 0xD8, 0x3D, 0xDE, 0x00}, u"\U0001F600"},
      {"back to single-byte mode", {0x0F, 0x30, 0x42, 0xE0, 0x41}, u"\u3042A"},
      {"quote in unicode mode", {0x0F, 0xF0, 0xE0, 0x00}, u"\uE000"},
      {"define window in unicode mode", {0x0F, 0xE8, 0x08, 0x9F}, u"\u041F"},
      {"pad byte SC0 after a value", {0x47, 0x72, 0x61, 0x79, 0x10}, u"Gray"},
      {"lone last byte in unicode mode", {0x0F, 0x30, 0x42, 0x10}, u"\u3042"},
      {"tag without its operand", {0x41, 0x02}, u"A"},
      {"SQU without its operand", {0x41, 0x0E, 0x30}, u"A"},
      {"reserved tag 0x0C", {0x41, 0x0C, 0x42}, u"AB"},
      {"reserved window offset is skipped", {0x18, 0x00, 0x41}, u"A"},
      {"control characters pass", {0x41, 0x09, 0x0A, 0x0D, 0x00}, std::u16string(u"A\t\n\r") + char16_t(0)},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBytes(c.bytes), c.text) << c.name;
}

TEST(ScsuTest, WindowsStartFreshForEveryValue) {
  EXPECT_EQ(decodeBytes({0x18, 0x08, 0x9F}), u"\u041F");
  // The window redefined above must not leak into the next value.
  EXPECT_EQ(decodeBytes({0x9F}), u"\u009F");
}

TEST(ScsuTest, CompressedUnicodeValueChoosesFormByParity) {
  const std::vector<std::uint8_t> utf16 = {0x41, 0x00, 0x42, 0x00};
  EXPECT_EQ(scsu::decodeCompressedUnicode(ByteView(utf16)), u"AB");
  const std::vector<std::uint8_t> scsuForm = {0x41, 0x42, 0x10};
  EXPECT_EQ(scsu::decodeCompressedUnicode(ByteView(scsuForm)), u"AB");
  const std::vector<std::uint8_t> cyrillic = {0x12, 0x9F, 0xB8};  // 3 bytes for 2 letters
  EXPECT_EQ(scsu::decodeCompressedUnicode(ByteView(cyrillic)), u"\u041F\u0438");
  EXPECT_EQ(scsu::decodeCompressedUnicode(ByteView()), u"");
}

}  // namespace
