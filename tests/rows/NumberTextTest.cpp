#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/WideText.h"
#include "rows/NumberText.h"

namespace {

// Whatever the stored bits, the text reads back to the same value.
TEST(NumberTextTest, FloatTextReadsBackToTheStoredValue) {
  std::mt19937_64 random(20240611);
  int failures = 0;
  for (int i = 0; i < 20000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    const std::string text = wide::toUtf8(numtext::floatText(value));
    if (std::strtod(text.c_str(), nullptr) != value && ++failures < 5) ADD_FAILURE() << text;
  }
  for (int i = 0; i < 20000; ++i) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    const std::string text = wide::toUtf8(numtext::realText(value));
    if (std::strtof(text.c_str(), nullptr) != value && ++failures < 5) ADD_FAILURE() << text;
  }
  EXPECT_EQ(failures, 0);
}

TEST(NumberTextTest, MagnitudeDigits) {
  const std::uint8_t max[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(*numtext::magnitudeDigits(ByteView(max, 16)), "340282366920938463463374607431768211455");
  EXPECT_EQ(*numtext::magnitudeDigits(ByteView(max, 0)), "0");
  const std::uint8_t billion[4] = {0x00, 0xCA, 0x9A, 0x3B};
  EXPECT_EQ(*numtext::magnitudeDigits(ByteView(billion, 4)), "1000000000");
  const std::uint8_t seventeen[17] = {};
  EXPECT_FALSE(numtext::magnitudeDigits(ByteView(seventeen, 17)));
}

TEST(NumberTextTest, DecimalPointPlacement) {
  struct Case {
    const char* digits;
    int precision;
    int scale;
    const char* text;
  };
  const Case cases[] = {
      {"5", 5, 2, "0.05"},        {"0", 5, 2, "0.00"},        {"12345", 5, 0, "12345"},
      {"12345", 5, 5, "0.12345"}, {"123456", 5, 2, "1234.5"}, {"1234567", 5, 2, "12345"},
      {"1234567", 4, 2, nullptr}, {"7", 1, 0, "7"},           {"000123", 5, 1, "12.3"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> text = numtext::placeDecimalPoint(c.digits, c.precision, c.scale);
    if (c.text) {
      ASSERT_TRUE(text) << c.digits;
      EXPECT_EQ(*text, c.text);
    } else {
      EXPECT_FALSE(text) << c.digits;
    }
  }
}

__extension__ typedef unsigned __int128 Uint128;

// The decimal text by plain string steps, from a 128-bit magnitude: the
// reference the digit and point placement code is held to.
std::optional<std::string> referenceDecimal(bool negative, Uint128 magnitude, int precision, int scale) {
  if (scale < 0 || scale > 38 || precision < 0) return std::nullopt;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (digits == "0") digits.clear();
  const std::size_t s = static_cast<std::size_t>(scale);
  const std::size_t significant = digits.size();
  if (digits.size() < s + 1) digits.insert(0, s + 1 - digits.size(), '0');
  const std::string integerPart = digits.substr(0, digits.size() - s);
  std::string fraction = digits.substr(digits.size() - s);
  if (significant > static_cast<std::size_t>(precision)) {
    if (integerPart.size() > static_cast<std::size_t>(precision)) return std::nullopt;
    fraction.resize(static_cast<std::size_t>(precision) - integerPart.size());
  }
  return (negative ? "-" : "") + (fraction.empty() ? integerPart : integerPart + "." + fraction);
}

TEST(NumberTextTest, DecimalTextMatchesThePlainReference) {
  std::mt19937_64 random(20261213);
  int failures = 0;
  for (int i = 0; i < 50000; ++i) {
    // Magnitudes of every length, often short or with leading zero bytes.
    const std::size_t length = 1 + random() % 16;
    std::vector<std::uint8_t> stored(1 + length, 0);
    stored[0] = random() % 2 ? 1 : 0;
    const std::size_t used = random() % 3 == 0 ? 1 + random() % length : length;
    Uint128 magnitude = 0;
    for (std::size_t b = 0; b < used; ++b) {
      stored[1 + b] = static_cast<std::uint8_t>(random());
      magnitude |= static_cast<Uint128>(stored[1 + b]) << (8 * b);
    }
    const int precision = static_cast<int>(random() % 40);
    const int scale = random() % 50 == 0 ? 39 : static_cast<int>(random() % (precision + 1));
    const std::optional<std::u16string> text = numtext::decimalText(ByteView(stored), precision, scale);
    const std::optional<std::string> expected = referenceDecimal(stored[0] == 0, magnitude, precision, scale);
    const std::optional<std::string> got = text ? std::optional<std::string>(wide::toUtf8(*text)) : std::nullopt;
    if (got != expected && ++failures < 5)
      ADD_FAILURE() << "precision " << precision << " scale " << scale << ": " << got.value_or("(none)") << " against "
                    << expected.value_or("(none)");
  }
  EXPECT_EQ(failures, 0);
  const std::vector<std::uint8_t> tooLong(18, 1);
  EXPECT_FALSE(numtext::decimalText(ByteView(tooLong), 38, 2));
  EXPECT_FALSE(numtext::decimalText(ByteView(tooLong.data(), 1), 38, 2));
}

TEST(NumberTextTest, GuidAndHexTexts) {
  const std::uint8_t g[17] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88,
                              0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01};
  EXPECT_EQ(numtext::guidText(ByteView(g, 16)), u"00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_EQ(numtext::guidText(ByteView(g, 17)), u"00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_FALSE(numtext::guidText(ByteView(g, 15)));
  EXPECT_EQ(numtext::hexText(ByteView(g, 3), true), u"0x332211");
  EXPECT_EQ(numtext::hexText(ByteView(g, 0), true), u"0x");
  std::u16string out = u"longer text left over";
  numtext::hexTextInto(ByteView(g + 14, 2), false, out);
  EXPECT_EQ(out, u"EEFF");
}

}  // namespace
