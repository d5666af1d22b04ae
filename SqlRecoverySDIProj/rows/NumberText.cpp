#include "rows/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "common/WideText.h"

namespace numtext {

namespace {

constexpr int kPlainExponentLow = -4;
constexpr int kPlainExponentHigh = 15;  // exclusive
constexpr std::size_t kMaxMagnitudeBytes = 16;

// Writes the shortest scientific text of to_chars ("-1.5e-07") over out in
// the display form.
void displayFromScientific(const char* first, const char* last, std::u16string& out) {
  // At most a sign, "0.", three zeros, 17 digits and a point, or a mantissa
  // with "E-308".
  char16_t text[48];
  char16_t* p = text;
  if (first != last && *first == '-') {
    *p++ = u'-';
    ++first;
  }
  const char* e = std::find(first, last, 'e');
  char digits[32];
  std::size_t count = 0;
  for (const char* c = first; c != e && count < sizeof digits; ++c)
    if (*c != '.') digits[count++] = *c;
  const auto put = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) *p++ = static_cast<char16_t>(digits[i]);
  };
  if (e == last) {
    for (const char* c = first; c != last; ++c) *p++ = static_cast<char16_t>(*c);
    out.assign(text, p);
    return;
  }
  int exponent = 0;
  std::from_chars(e + 1 != last && e[1] == '+' ? e + 2 : e + 1, last, exponent);
  if (exponent >= kPlainExponentLow && exponent < kPlainExponentHigh) {
    if (exponent < 0) {
      *p++ = u'0';
      *p++ = u'.';
      for (int i = 0; i < -exponent - 1; ++i) *p++ = u'0';
      put(0, count);
    } else {
      const std::size_t integerDigits = std::size_t(exponent) + 1;
      if (count <= integerDigits) {
        put(0, count);
        for (std::size_t i = count; i < integerDigits; ++i) *p++ = u'0';
      } else {
        put(0, integerDigits);
        *p++ = u'.';
        put(integerDigits, count);
      }
    }
    out.assign(text, p);
    return;
  }
  put(0, std::min<std::size_t>(count, 1));
  if (count > 1) {
    *p++ = u'.';
    put(1, count);
  }
  *p++ = u'E';
  *p++ = exponent < 0 ? u'-' : u'+';
  const unsigned magnitude = static_cast<unsigned>(std::abs(exponent));
  if (magnitude >= 100) *p++ = static_cast<char16_t>(u'0' + magnitude / 100);
  *p++ = static_cast<char16_t>(u'0' + magnitude / 10 % 10);
  *p++ = static_cast<char16_t>(u'0' + magnitude % 10);
  out.assign(text, p);
}

template <typename Float>
void shortestTextInto(Float value, std::u16string& out) {
  std::array<char, 64> buffer{};
  if (!std::isfinite(value)) {
    out.assign(u"0");
    return;
  }
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  if (result.ec != std::errc()) {
    out.assign(u"0");
    return;
  }
  displayFromScientific(buffer.data(), result.ptr, out);
}

// The decimal digits of an unsigned little-endian integer of up to 16 bytes,
// written backwards to end ("0" for zero); the first digit, or null for a
// longer input. end must have 39 chars of room before it.
char* magnitudeDigitsBefore(ByteView littleEndian, char* end) {
  if (littleEndian.size() > kMaxMagnitudeBytes) return nullptr;
  char* p = end;
  if (littleEndian.size() <= 8) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < littleEndian.size(); ++i) v |= std::uint64_t(littleEndian.u8Or(i)) << (8 * i);
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    return p;
  }
  // Four 32-bit limbs, most significant first, divided by 10^9 repeatedly.
  std::array<std::uint32_t, 4> limbs{};
  for (std::size_t i = 0; i < littleEndian.size(); ++i) {
    limbs[3 - i / 4] |= std::uint32_t(littleEndian.u8Or(i)) << (8 * (i % 4));
  }
  for (int round = 0; round < 5; ++round) {  // 10^45 > 2^128: five rounds always suffice
    std::uint64_t remainder = 0;
    bool nonZero = false;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t current = (remainder << 32) | limb;
      limb = static_cast<std::uint32_t>(current / 1000000000u);
      remainder = current % 1000000000u;
      nonZero = nonZero || limb != 0;
    }
    // A chunk below the top one keeps its nine digits, leading zeros too.
    int written = 0;
    do {
      *--p = static_cast<char>('0' + remainder % 10);
      remainder /= 10;
      ++written;
    } while (remainder != 0 || (nonZero && written < 9));
    if (!nonZero) break;
  }
  return p;
}

// placeDecimalPoint over out, with a leading "-" when negative.
bool placeDecimalPointInto(std::string_view digits, int precision, int scale, bool negative, std::u16string& out) {
  if (scale < 0 || scale > 38 || precision < 0) return false;
  const std::size_t first = digits.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? std::string_view() : digits.substr(first);
  const std::size_t s = static_cast<std::size_t>(scale);
  // The significant digits, padded with zeros in front to at least one
  // integer digit.
  const std::size_t padded = std::max(significant.size(), s + 1);
  const std::size_t zeros = padded - significant.size();
  const std::size_t integerDigits = padded - s;
  std::size_t fractionDigits = s;
  // The leading zero of "0.05" is padding, not one of the precision's digits:
  // only the stored value's own digits are held against the precision.
  if (significant.size() > static_cast<std::size_t>(precision)) {
    if (integerDigits > static_cast<std::size_t>(precision)) return false;
    fractionDigits = static_cast<std::size_t>(precision) - integerDigits;
  }
  const auto digitAt = [&](std::size_t k) { return k < zeros ? u'0' : static_cast<char16_t>(significant[k - zeros]); };
  out.clear();
  out.reserve(2 + integerDigits + fractionDigits);
  if (negative) out.push_back(u'-');
  for (std::size_t k = 0; k < integerDigits; ++k) out.push_back(digitAt(k));
  if (fractionDigits != 0) {
    out.push_back(u'.');
    for (std::size_t k = integerDigits; k < integerDigits + fractionDigits; ++k) out.push_back(digitAt(k));
  }
  return true;
}

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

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
  char buffer[48];
  char* const end = buffer + sizeof buffer;
  char* first = magnitudeDigitsBefore(littleEndian, end);
  if (first == nullptr) return std::nullopt;
  return std::string(first, end);
}

std::optional<std::string> placeDecimalPoint(const std::string& digits, int precision, int scale) {
  std::u16string text;
  if (!placeDecimalPointInto(digits, precision, scale, false, text)) return std::nullopt;
  return std::string(text.begin(), text.end());
}

std::optional<std::u16string> decimalText(ByteView signAndMagnitude, int precision, int scale) {
  std::u16string text;
  if (!decimalTextInto(signAndMagnitude, precision, scale, text)) return std::nullopt;
  return text;
}

bool decimalTextInto(ByteView signAndMagnitude, int precision, int scale, std::u16string& out) {
  std::optional<std::uint8_t> sign = signAndMagnitude.u8(0);
  if (!sign || signAndMagnitude.size() < 2) return false;
  char buffer[48];
  char* const end = buffer + sizeof buffer;
  char* first = magnitudeDigitsBefore(signAndMagnitude.tail(1), end);
  if (first == nullptr) return false;
  return placeDecimalPointInto(std::string_view(first, static_cast<std::size_t>(end - first)), precision, scale,
                               *sign == 0, out);
}

std::u16string floatText(double value) {
  std::u16string text;
  shortestTextInto(value, text);
  return text;
}

std::u16string realText(float value) {
  std::u16string text;
  shortestTextInto(value, text);
  return text;
}

void floatTextInto(double value, std::u16string& out) { shortestTextInto(value, out); }
void realTextInto(float value, std::u16string& out) { shortestTextInto(value, out); }

std::u16string hexText(ByteView bytes, bool withPrefix) {
  std::u16string text;
  hexTextInto(bytes, withPrefix, text);
  return text;
}

void hexTextInto(ByteView bytes, bool withPrefix, std::u16string& out) {
  const std::size_t prefix = withPrefix ? 2 : 0;
  out.resize(prefix + 2 * bytes.size());
  if (withPrefix) {
    out[0] = u'0';
    out[1] = u'x';
  }
  const std::uint8_t* in = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[prefix + 2 * i] = kHexDigits[in[i] >> 4];
    out[prefix + 2 * i + 1] = kHexDigits[in[i] & 0x0F];
  }
}

std::optional<std::u16string> guidText(ByteView bytes) {
  std::u16string text;
  if (!guidTextInto(bytes, text)) return std::nullopt;
  return text;
}

bool guidTextInto(ByteView bytes, std::u16string& out) {
  if (bytes.size() < 16) return false;
  // The first three groups are stored little-endian.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  char16_t text[36];
  char16_t* p = text;
  const std::uint8_t* g = bytes.data();
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = u'-';
    const std::uint8_t b = g[kOrder[i]];
    *p++ = kHexDigits[b >> 4];
    *p++ = kHexDigits[b & 0x0F];
  }
  out.assign(text, p);
  return true;
}

}  // namespace numtext
