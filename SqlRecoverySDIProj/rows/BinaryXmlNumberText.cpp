#include "rows/BinaryXmlNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/WideText.h"

namespace {

// Writes shortest round-trip digits the way .NET's "R" format does, which is
// what the public reader of this format produces: plain notation for
// exponents from -4 up to below `precision`, otherwise d.dddE+XX.
template <typename T>
std::u16string shortestText(T value, int precision) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  if (value == 0) return std::signbit(value) ? u"-0" : u"0";

  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  // sci looks like "-1.2345e+05": split into sign, digits and exponent.
  bool negative = false;
  if (!sci.empty() && sci.front() == '-') {
    negative = true;
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

  std::string out = negative ? "-" : "";
  if (exponent >= -4 && exponent < precision) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
      out += '.';
      out += digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    char expText[16];
    std::snprintf(expText, sizeof expText, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += expText;
  }
  return wide::fromLatin1(out);
}

}  // namespace

std::optional<std::u16string> BinaryXmlNumberText::decimal(ByteView structure, bool trimTrailingZeros) {
  if (structure.size() < 7 || (structure.size() - 3) % 4 != 0 || structure.size() > 19) return std::nullopt;
  unsigned scale = structure.u8Or(1);
  const bool negative = structure.u8Or(2) == 0;
  // 38 digits is the most the type holds.
  if (scale > 38) return std::nullopt;
  std::uint32_t words[4] = {0, 0, 0, 0};
  const std::size_t wordCount = (structure.size() - 3) / 4;
  for (std::size_t i = 0; i < wordCount; ++i) words[i] = structure.u32Or(3 + 4 * i);

  // Digits, least significant first, by repeated division of the 128-bit
  // magnitude by ten.
  std::string digits;
  auto isZero = [&] { return words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0; };
  while (!isZero()) {
    std::uint64_t remainder = 0;
    for (int i = 3; i >= 0; --i) {
      const std::uint64_t acc = (remainder << 32) | words[i];
      words[i] = static_cast<std::uint32_t>(acc / 10);
      remainder = acc % 10;
    }
    digits.push_back(static_cast<char>('0' + remainder));
  }
  const bool zero = digits.empty();
  if (trimTrailingZeros) {
    std::size_t drop = 0;
    while (drop < digits.size() && drop < scale && digits[drop] == '0') ++drop;
    digits.erase(0, drop);
    scale -= static_cast<unsigned>(drop);
    if (zero) scale = 0;
  }
  while (digits.size() <= scale) digits.push_back('0');

  std::string out;
  // A zero never carries a sign in its text.
  if (negative && !zero) out += '-';
  for (std::size_t i = digits.size(); i-- > 0;) {
    out += digits[i];
    if (i == scale && scale > 0) out += '.';
  }
  return wide::fromLatin1(out);
}

std::u16string BinaryXmlNumberText::money(std::int64_t tenThousandths) {
  const bool negative = tenThousandths < 0;
  // Unsigned negation keeps the most negative value exact.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(tenThousandths) : static_cast<std::uint64_t>(tenThousandths);
  unsigned fraction = static_cast<unsigned>(magnitude % 10000);
  int fractionDigits = 4;
  while (fractionDigits > 2 && fraction % 10 == 0) {
    fraction /= 10;
    --fractionDigits;
  }
  return wide::format("%s%llu.%0*u", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 10000),
                      fractionDigits, fraction);
}

std::u16string BinaryXmlNumberText::floating(double value) { return shortestText(value, 15); }

std::u16string BinaryXmlNumberText::floating(float value) { return shortestText(value, 7); }

std::u16string BinaryXmlNumberText::guid(ByteView b) {
  return wide::format("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", b.u32Or(0), b.u16Or(4), b.u16Or(6), b.u8Or(8),
                      b.u8Or(9), b.u8Or(10), b.u8Or(11), b.u8Or(12), b.u8Or(13), b.u8Or(14), b.u8Or(15));
}

std::u16string BinaryXmlNumberText::base64(ByteView bytes) {
  static const char16_t* const kAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    const std::uint32_t chunk = (std::uint32_t(bytes.u8Or(i)) << 16) | (std::uint32_t(bytes.u8Or(i + 1)) << 8) |
                                std::uint32_t(bytes.u8Or(i + 2));
    out.push_back(kAlphabet[(chunk >> 18) & 0x3F]);
    out.push_back(kAlphabet[(chunk >> 12) & 0x3F]);
    out.push_back(n > 1 ? kAlphabet[(chunk >> 6) & 0x3F] : u'=');
    out.push_back(n > 2 ? kAlphabet[chunk & 0x3F] : u'=');
  }
  return out;
}

std::u16string BinaryXmlNumberText::hexUpper(ByteView bytes) {
  static const char16_t* const kDigits = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes.u8Or(i);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}
