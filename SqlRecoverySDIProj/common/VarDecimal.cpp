#include "common/VarDecimal.h"

namespace vardecimal {
namespace {

constexpr int kExponentBias = 64;
// decimal(38, s) has at most 38 digits; anything far beyond is damage, and
// the bound keeps the digit strings small whatever the exponent byte says.
constexpr int kMaxDigits = 160;

}  // namespace

int storageSizeForPrecision(int precision) {
  if (precision <= 9) return 5;
  if (precision <= 19) return 9;
  if (precision <= 28) return 13;
  return 17;
}

std::optional<Unscaled> toUnscaled(ByteView value, int scale) {
  Unscaled out;
  if (scale < 0 || scale > 38) return std::nullopt;
  if (value.empty()) {
    out.digits = "0";
    return out;
  }
  const std::uint8_t head = value.u8Or(0);
  out.negative = (head & 0x80) == 0;
  const int exponent = int(head & 0x7F) - kExponentBias;

  // The significant digits, three per 10-bit group; bits past the end are
  // the trimmed zeros.
  std::string digits;
  const std::size_t totalBits = (value.size() - 1) * 8;
  const std::size_t groups = (totalBits + 9) / 10;
  for (std::size_t g = 0; g < groups; ++g) {
    unsigned group = 0;
    for (std::size_t k = 0; k < 10; ++k) {
      const std::size_t bit = g * 10 + k;
      unsigned v = 0;
      if (bit < totalBits) v = (value.u8Or(1 + bit / 8) >> (7 - bit % 8)) & 1;
      group = (group << 1) | v;
    }
    if (group > 999) return std::nullopt;
    digits += char('0' + group / 100);
    digits += char('0' + group / 10 % 10);
    digits += char('0' + group % 10);
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    out.negative = false;
    out.digits = "0";
    return out;
  }
  digits.erase(0, first);
  const std::size_t last = digits.find_last_not_of('0');
  digits.erase(last + 1);

  // digits = d1 d2 ... dk means d1.d2...dk x 10^exponent; scaled by 10^scale
  // the unit digit sits at position exponent + scale of d1.
  const int lead = exponent + scale;  // power of ten of d1 in the unscaled integer
  const int k = int(digits.size());
  if (lead < 0) return std::nullopt;      // the value is below the column's last digit
  if (k - 1 > lead) return std::nullopt;  // digits beyond the scale
  if (lead + 1 > kMaxDigits) return std::nullopt;
  digits.append(std::size_t(lead - (k - 1)), '0');
  out.digits = digits;
  return out;
}

std::optional<std::vector<std::uint8_t>> toStorage(ByteView value, int storageSize, int scale) {
  if (storageSize < 2 || storageSize > 17) return std::nullopt;
  auto unscaled = toUnscaled(value, scale);
  if (!unscaled) return std::nullopt;
  std::vector<std::uint8_t> out(std::size_t(storageSize), 0);
  out[0] = unscaled->negative ? 0 : 1;
  // Magnitude = magnitude * 10 + digit, on the little-endian bytes.
  for (char c : unscaled->digits) {
    unsigned carry = unsigned(c - '0');
    for (std::size_t i = 1; i < out.size(); ++i) {
      const unsigned v = unsigned(out[i]) * 10 + carry;
      out[i] = std::uint8_t(v & 0xFF);
      carry = v >> 8;
    }
    if (carry != 0) return std::nullopt;
  }
  return out;
}

std::optional<std::u16string> toText(ByteView value, int scale) {
  auto unscaled = toUnscaled(value, scale);
  if (!unscaled) return std::nullopt;
  std::string digits = unscaled->digits;
  if (digits.size() <= std::size_t(scale)) digits.insert(0, std::size_t(scale) + 1 - digits.size(), '0');
  std::u16string out;
  if (unscaled->negative) out += u'-';
  const std::size_t intLength = digits.size() - std::size_t(scale);
  for (std::size_t i = 0; i < intLength; ++i) out += char16_t(digits[i]);
  if (scale > 0) {
    out += u'.';
    for (std::size_t i = intLength; i < digits.size(); ++i) out += char16_t(digits[i]);
  }
  return out;
}

}  // namespace vardecimal
