#include <gtest/gtest.h>

#include <vector>

#include "common/VarDecimal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TextCase {
  Bytes stored;
  int scale;
  std::u16string text;
};

TEST(VarDecimalTest, TextHasExactlyScaleDigits) {
  const std::vector<TextCase> cases = {
      {{0xC4, 0x03, 0x15, 0x90}, 0, u"12345"},
      {{0xC4, 0x03, 0x15, 0x90}, 2, u"12345.00"},
      {{0x44, 0x03, 0x15, 0x90}, 0, u"-12345"},
      {{0xC2, 0x1E, 0xDC, 0x20}, 2, u"123.45"},  // 1.2345e2: groups 123, 450
      {{0xBF, 0x7D}, 1, u"0.5"},                 // 5e-1: group 500, trailing zero bits trimmed
      {{0xBF, 0x7D}, 3, u"0.500"},
      {{0x3F, 0x7D}, 2, u"-0.50"},
      {{}, 2, u"0.00"},
      {{}, 0, u"0"},
  };
  for (const auto& c : cases) {
    auto text = vardecimal::toText(ByteView(c.stored), c.scale);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST(VarDecimalTest, StorageIsSignByteAndLittleEndianMagnitude) {
  const Bytes v12345 = {0xC4, 0x03, 0x15, 0x90};
  EXPECT_EQ(vardecimal::toStorage(ByteView(v12345), 5, 0), (Bytes{1, 0x39, 0x30, 0, 0}));
  // Scale 2 stores the unscaled 1234500.
  EXPECT_EQ(vardecimal::toStorage(ByteView(v12345), 9, 2), (Bytes{1, 0x44, 0xD6, 0x12, 0, 0, 0, 0, 0}));
  const Bytes negative = {0x44, 0x03, 0x15, 0x90};
  EXPECT_EQ(vardecimal::toStorage(ByteView(negative), 5, 0), (Bytes{0, 0x39, 0x30, 0, 0}));
  EXPECT_EQ(vardecimal::toStorage(ByteView(), 5, 2), (Bytes{1, 0, 0, 0, 0}));
}

TEST(VarDecimalTest, DamagedOrUnfittingValuesYieldNothing) {
  const Bytes groupAbove999 = {0xC4, 0xFF, 0xC0};
  EXPECT_FALSE(vardecimal::toText(ByteView(groupAbove999), 0).has_value());
  const Bytes half = {0xBF, 0x7D};
  EXPECT_FALSE(vardecimal::toText(ByteView(half), 0).has_value()) << "0.5 has a digit beyond scale 0";
  // 9.999999999e9 needs more than the 4 magnitude bytes of decimal(9).
  const Bytes big = {0xC9, 0xF9, 0xFE, 0x7F, 0x9F, 0x84};
  EXPECT_FALSE(vardecimal::toStorage(ByteView(big), 5, 0).has_value());
  EXPECT_TRUE(vardecimal::toStorage(ByteView(big), 9, 0).has_value());
}

TEST(VarDecimalTest, StorageSizeFollowsPrecision) {
  EXPECT_EQ(vardecimal::storageSizeForPrecision(9), 5);
  EXPECT_EQ(vardecimal::storageSizeForPrecision(10), 9);
  EXPECT_EQ(vardecimal::storageSizeForPrecision(28), 13);
  EXPECT_EQ(vardecimal::storageSizeForPrecision(38), 17);
}

}  // namespace
