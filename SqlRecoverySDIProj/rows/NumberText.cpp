#include "rows/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/WideText.h"

namespace numtext {

namespace {

constexpr int kPlainExponentLow = -4;
constexpr int kPlainExponentHigh = 15;  // exclusive
constexpr std::size_t kMaxMagnitudeBytes = 16;

// Turns the shortest scientific text of to_chars ("-1.5e-07") into the
// display form.
std::string displayFromScientific(const char* first, const char* last) {
  std::string text(first, last);
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return sign + text;
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') digits.push_back(text[i]);
  }
  if (exponent >= kPlainExponentLow && exponent < kPlainExponentHigh) {
    if (exponent < 0) return sign + "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    const std::size_t integerDigits = std::size_t(exponent) + 1;
    if (digits.size() <= integerDigits) return sign + digits + std::string(integerDigits - digits.size(), '0');
    return sign + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
  }
  std::string mantissa = digits.substr(0, 1);
  if (digits.size() > 1) mantissa += "." + digits.substr(1);
  char exponentText[16];
  std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return sign + mantissa + exponentText;
}

template <typename Float>
std::u16string shortestText(Float value) {
  if (!std::isfinite(value)) return u"0";
  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  if (result.ec != std::errc()) return u"0";
  return wide::fromLatin1(displayFromScientific(buffer.data(), result.ptr));
}

}  // namespace

std::u16string moneyText(std::int64_t v) {
  std::u16string text;
  moneyTextInto(v, text);
  return text;
}

void moneyTextInto(std::int64_t v, std::u16string& out) {
  // Unsigned magnitude, so the most negative value has one too.
  const std::uint64_t magnitude = v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // Written from the last digit backwards: four decimals, the point, the
  // whole part (at least "0"), the sign.
  char16_t text[32];
  char16_t* p = text + sizeof text / sizeof text[0];
  std::uint64_t rest = magnitude;
  for (int i = 0; i < 4; ++i, rest /= 10) *--p = static_cast<char16_t>(u'0' + rest % 10);
  *--p = u'.';
  do {
    *--p = static_cast<char16_t>(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (v < 0) *--p = u'-';
  out.assign(p, text + sizeof text / sizeof text[0]);
}

std::optional<std::string> magnitudeDigits(ByteView littleEndian) {
  if (littleEndian.size() > kMaxMagnitudeBytes) return std::nullopt;
  // Four 32-bit limbs, most significant first, divided by 10^9 repeatedly.
  std::array<std::uint32_t, 4> limbs{};
  for (std::size_t i = 0; i < littleEndian.size(); ++i) {
    limbs[3 - i / 4] |= std::uint32_t(littleEndian.u8Or(i)) << (8 * (i % 4));
  }
  std::string digits;
  for (int round = 0; round < 5; ++round) {  // 10^45 > 2^128: five rounds always suffice
    std::uint64_t remainder = 0;
    bool nonZero = false;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t current = (remainder << 32) | limb;
      limb = static_cast<std::uint32_t>(current / 1000000000u);
      remainder = current % 1000000000u;
      nonZero = nonZero || limb != 0;
    }
    char chunk[16];
    std::snprintf(chunk, sizeof chunk, nonZero ? "%09llu" : "%llu", static_cast<unsigned long long>(remainder));
    digits.insert(0, chunk);
    if (!nonZero) break;
  }
  return digits;
}

std::optional<std::string> placeDecimalPoint(const std::string& rawDigits, int precision, int scale) {
  if (scale < 0 || scale > 38 || precision < 0) return std::nullopt;
  std::string digits = rawDigits;
  const std::size_t s = static_cast<std::size_t>(scale);
  const std::size_t first = digits.find_first_not_of('0');
  const std::size_t significant = first == std::string::npos ? 0 : digits.size() - first;
  digits = first == std::string::npos ? std::string() : digits.substr(first);
  if (digits.size() < s + 1) digits.insert(0, s + 1 - digits.size(), '0');
  std::string integerPart = digits.substr(0, digits.size() - s);
  std::string fraction = digits.substr(digits.size() - s);
  // The leading zero of "0.05" is padding, not one of the precision's digits:
  // only the stored value's own digits are held against the precision.
  if (significant > static_cast<std::size_t>(precision)) {
    if (integerPart.size() > static_cast<std::size_t>(precision)) return std::nullopt;
    fraction.resize(static_cast<std::size_t>(precision) - integerPart.size());
  }
  return fraction.empty() ? integerPart : integerPart + "." + fraction;
}

std::optional<std::u16string> decimalText(ByteView signAndMagnitude, int precision, int scale) {
  std::optional<std::uint8_t> sign = signAndMagnitude.u8(0);
  if (!sign || signAndMagnitude.size() < 2) return std::nullopt;
  std::optional<std::string> digits = magnitudeDigits(signAndMagnitude.tail(1));
  if (!digits) return std::nullopt;
  std::optional<std::string> text = placeDecimalPoint(*digits, precision, scale);
  if (!text) return std::nullopt;
  return wide::fromLatin1((*sign == 0 ? "-" : "") + *text);
}

std::u16string floatText(double value) { return shortestText(value); }
std::u16string realText(float value) { return shortestText(value); }

std::u16string hexText(ByteView bytes, bool withPrefix) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  text.reserve(bytes.size() * 2 + 2);
  if (withPrefix) text = u"0x";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes.u8Or(i);
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

std::optional<std::u16string> guidText(ByteView bytes) {
  std::optional<std::vector<std::uint8_t>> b = bytes.bytes(0, 16);
  if (!b) return std::nullopt;
  const std::vector<std::uint8_t>& g = *b;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3],
                g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return wide::fromLatin1(buffer);
}

}  // namespace numtext
