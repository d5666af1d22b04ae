#include "testing/ValueEncoder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "testing/BinaryXmlBuilder.h"
#include "testing/PageBuilder.h"

namespace synth {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;  // 100-ns units
constexpr std::int64_t kDaysTo1900 = 693595;          // 0001-01-01 .. 1900-01-01

void appendLe(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::u16string_view trim(std::u16string_view t) {
  while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
  return t;
}

std::optional<std::int64_t> integer(std::u16string_view t) {
  t = trim(t);
  bool negative = false;
  if (!t.empty() && (t[0] == u'-' || t[0] == u'+')) {
    negative = t[0] == u'-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (char16_t c : t) {
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  // The negative range reaches one further: -2^63 is a value (bigint, money).
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1u : 0u);
  if (v > limit) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0u - v) : static_cast<std::int64_t>(v);
}

std::optional<double> real(std::u16string_view t) {
  std::string s;
  for (char16_t c : trim(t)) {
    if (c > 0x7F) return std::nullopt;
    s.push_back(static_cast<char>(c));
  }
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return v;
}

// Days from 0001-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Days since 1970-01-01, shifted to 0001-01-01 (719162 days earlier).
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468 + 719162;
}

std::optional<int> digits(std::u16string_view t, std::size_t at, std::size_t n) {
  if (at + n > t.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
    v = v * 10 + (t[i] - u'0');
  }
  return v;
}

std::size_t timeBytes(std::uint8_t scale) { return scale <= 2 ? 3 : scale <= 4 ? 4 : 5; }

std::uint64_t pow10(int n) {
  std::uint64_t v = 1;
  for (int i = 0; i < n; ++i) v *= 10;
  return v;
}

std::vector<std::uint8_t> hexBytes(std::u16string_view t) {
  t = trim(t);
  if (t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) t.remove_prefix(2);
  std::vector<std::uint8_t> out;
  auto nibble = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
    int hi = nibble(t[i]), lo = nibble(t[i + 1]);
    if (hi < 0 || lo < 0) return {};
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> guid(std::u16string_view t) {
  std::u16string hex;
  for (char16_t c : trim(t))
    if (c != u'-' && c != u'{' && c != u'}') hex.push_back(c);
  if (hex.size() != 32) return std::nullopt;
  std::vector<std::uint8_t> b = hexBytes(hex);
  if (b.size() != 16) return std::nullopt;
  // The first three groups are stored little-endian.
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
  std::swap(b[4], b[5]);
  std::swap(b[6], b[7]);
  return b;
}

std::size_t decimalBytes(std::uint8_t precision) {
  if (precision <= 9) return 5;
  if (precision <= 19) return 9;
  if (precision <= 28) return 13;
  return 17;
}

}  // namespace

std::vector<std::uint8_t> ValueEncoder::narrow(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  for (char16_t c : text) out.push_back(c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? static_cast<std::uint8_t>(c) : '?');
  return out;
}

bool ValueEncoder::isTextPointerType(const ColumnDescription& c) {
  return c.type == xtype::kText || c.type == xtype::kNText || c.type == xtype::kImage;
}

bool ValueEncoder::isMaxType(const ColumnDescription& c) {
  if (c.type == xtype::kXml) return true;
  return c.maxLength == kMaxLength &&
         (c.type == xtype::kVarChar || c.type == xtype::kNVarChar || c.type == xtype::kVarBinary);
}

bool ValueEncoder::isVariable(const ColumnDescription& c) { return fixedSize(c) == 0; }

std::uint8_t ValueEncoder::scaleOf(const ColumnDescription& c) {
  switch (c.type) {
    case xtype::kTime:
    case xtype::kDateTime2:
    case xtype::kDateTimeOffset:
      return c.scaleSet ? c.scale : 7;
    case xtype::kDecimal:
    case xtype::kNumeric:
      return c.scale;
    case xtype::kMoney:
    case xtype::kSmallMoney:
      return 4;
    case xtype::kDateTime:
      return 3;
    default:
      return 0;
  }
}

std::uint8_t ValueEncoder::precisionOf(const ColumnDescription& c) {
  switch (c.type) {
    case xtype::kTinyInt:
      return 3;
    case xtype::kSmallInt:
      return 5;
    case xtype::kInt:
      return 10;
    case xtype::kBigInt:
      return 19;
    case xtype::kBit:
      return 1;
    case xtype::kDecimal:
    case xtype::kNumeric:
      return c.precision ? c.precision : 18;
    case xtype::kMoney:
      return 19;
    case xtype::kSmallMoney:
      return 10;
    case xtype::kDateTime:
      return 23;
    case xtype::kSmallDateTime:
      return 16;
    case xtype::kDate:
      return 10;
    case xtype::kReal:
      return 24;
    case xtype::kFloat:
      return 53;
    case xtype::kTime: {
      std::uint8_t s = scaleOf(c);
      return static_cast<std::uint8_t>(s ? 9 + s : 8);
    }
    case xtype::kDateTime2: {
      std::uint8_t s = scaleOf(c);
      return static_cast<std::uint8_t>(s ? 20 + s : 19);
    }
    case xtype::kDateTimeOffset: {
      std::uint8_t s = scaleOf(c);
      return static_cast<std::uint8_t>(s ? 27 + s : 26);
    }
    default:
      return 0;
  }
}

std::size_t ValueEncoder::fixedSize(const ColumnDescription& c) {
  switch (c.type) {
    case xtype::kTinyInt:
    case xtype::kBit:
      return 1;
    case xtype::kSmallInt:
      return 2;
    case xtype::kInt:
    case xtype::kSmallMoney:
    case xtype::kSmallDateTime:
    case xtype::kReal:
      return 4;
    case xtype::kBigInt:
    case xtype::kMoney:
    case xtype::kDateTime:
    case xtype::kFloat:
    case xtype::kTimestamp:
      return 8;
    case xtype::kUniqueIdentifier:
      return 16;
    case xtype::kDate:
      return 3;
    case xtype::kTime:
      return timeBytes(scaleOf(c));
    case xtype::kDateTime2:
      return timeBytes(scaleOf(c)) + 3;
    case xtype::kDateTimeOffset:
      return timeBytes(scaleOf(c)) + 5;
    case xtype::kDecimal:
    case xtype::kNumeric:
      return decimalBytes(precisionOf(c));
    case xtype::kChar:
    case xtype::kBinary:
      return c.maxLength > 0 ? static_cast<std::size_t>(c.maxLength) : 1;
    case xtype::kNChar:
      return 2 * (c.maxLength > 0 ? static_cast<std::size_t>(c.maxLength) : 1);
    default:
      return 0;
  }
}

std::int16_t ValueEncoder::catalogLength(const ColumnDescription& c) {
  if (isTextPointerType(c)) return 16;
  if (c.type == xtype::kXml || c.maxLength == kMaxLength) return -1;
  if (c.type == xtype::kSqlVariant) return 8016;
  if (c.type == xtype::kNVarChar) return static_cast<std::int16_t>(2 * (c.maxLength > 0 ? c.maxLength : 1));
  if (c.type == xtype::kVarChar || c.type == xtype::kVarBinary) return c.maxLength > 0 ? c.maxLength : 1;
  return static_cast<std::int16_t>(fixedSize(c));
}

namespace {

// A decimal text ("-12.5") as its sign and its digits scaled to scale
// fraction digits (cut or padded with zeros): "-12.5" at scale 2 is "1250".
struct ScaledDigits {
  bool negative = false;
  bool anyDigit = false;
  std::u16string digits;
};

std::optional<ScaledDigits> scaledDigits(std::u16string_view t, std::size_t scale) {
  bool negative = false;
  if (!t.empty() && (t[0] == u'-' || t[0] == u'+')) {
    negative = t[0] == u'-';
    t.remove_prefix(1);
  }
  std::u16string whole, frac;
  bool point = false;
  for (char16_t c : t) {
    if (c == u'.' && !point) {
      point = true;
      continue;
    }
    if (c < u'0' || c > u'9') return std::nullopt;
    (point ? frac : whole).push_back(c);
  }
  const bool anyDigit = !whole.empty() || !frac.empty();
  if (frac.size() > scale) frac.resize(scale);
  while (frac.size() < scale) frac.push_back(u'0');
  return ScaledDigits{negative, anyDigit, whole + frac};
}

}  // namespace

std::optional<std::int64_t> ValueEncoder::scaledInteger(std::u16string_view t, int scale) {
  t = trim(t);
  if (scale < 0) return std::nullopt;
  auto parts = scaledDigits(t, static_cast<std::size_t>(scale));
  if (!parts || !parts->anyDigit) return std::nullopt;
  auto v = integer((parts->negative ? u"-" : u"") + parts->digits);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::vector<std::uint8_t>> ValueEncoder::decimal(std::u16string_view t, std::uint8_t precision,
                                                               std::uint8_t scale) {
  t = trim(t);
  auto parts = scaledDigits(t, scale);
  if (!parts) return std::nullopt;
  const bool negative = parts->negative;
  const std::u16string& all = parts->digits;
  std::size_t firstNonZero = all.find_first_not_of(u'0');
  std::size_t significant = firstNonZero == std::u16string::npos ? 0 : all.size() - firstNonZero;
  if (significant > precision || precision == 0 || precision > 38) return std::nullopt;
  // The magnitude as four 32-bit words, multiplied up digit by digit.
  std::array<std::uint32_t, 4> words{};
  for (char16_t c : all) {
    std::uint64_t carry = static_cast<std::uint64_t>(c - u'0');
    for (std::uint32_t& w : words) {
      std::uint64_t v = std::uint64_t(w) * 10 + carry;
      w = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
  }
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(negative && significant > 0 ? 0 : 1)};
  std::size_t magnitude = decimalBytes(precision) - 1;
  for (std::size_t i = 0; i < magnitude / 4; ++i) appendLe(out, words[i], 4);
  return out;
}

std::optional<ValueEncoder::DateTimeParts> ValueEncoder::dateTime(std::u16string_view t) {
  t = trim(t);
  DateTimeParts parts;
  auto y = digits(t, 0, 4), m = digits(t, 5, 2), d = digits(t, 8, 2);
  if (!y || !m || !d || t[4] != u'-' || t[7] != u'-' || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
  parts.days = daysFromCivil(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
  std::size_t at = 10;
  if (at < t.size() && (t[at] == u' ' || t[at] == u'T')) {
    auto hh = digits(t, at + 1, 2), mm = digits(t, at + 4, 2);
    if (!hh || !mm || *hh > 23 || *mm > 59) return std::nullopt;
    std::int64_t seconds = *hh * 3600 + *mm * 60;
    at += 6;
    if (at < t.size() && t[at] == u':') {
      auto ss = digits(t, at + 1, 2);
      if (!ss || *ss > 59) return std::nullopt;
      seconds += *ss;
      at += 3;
    }
    std::int64_t fraction = 0;
    if (at < t.size() && t[at] == u'.') {
      ++at;
      int n = 0;
      while (at < t.size() && t[at] >= u'0' && t[at] <= u'9') {
        if (n < 7) {
          fraction = fraction * 10 + (t[at] - u'0');
          ++n;
        }
        ++at;
      }
      while (n++ < 7) fraction *= 10;
    }
    parts.ticks100ns = seconds * kTicksPerSecond + fraction;
  }
  while (at < t.size() && t[at] == u' ') ++at;
  if (at < t.size() && (t[at] == u'+' || t[at] == u'-')) {
    auto oh = digits(t, at + 1, 2), om = digits(t, at + 4, 2);
    if (!oh || !om) return std::nullopt;
    parts.offsetMinutes = (*oh * 60 + *om) * (t[at] == u'-' ? -1 : 1);
  }
  return parts;
}

std::optional<std::vector<std::uint8_t>> ValueEncoder::encode(const ColumnDescription& c, const SqlValue& value) {
  if (value.kind == SqlValue::Kind::kNull) return std::nullopt;
  if (value.kind == SqlValue::Kind::kBytes) return value.bytes;
  const std::u16string& t = value.text;
  std::vector<std::uint8_t> out;
  switch (c.type) {
    case xtype::kTinyInt:
    case xtype::kSmallInt:
    case xtype::kInt:
    case xtype::kBigInt: {
      auto v = integer(t);
      if (!v) return std::nullopt;
      appendLe(out, static_cast<std::uint64_t>(*v), fixedSize(c));
      return out;
    }
    case xtype::kBit: {
      std::u16string_view s = trim(t);
      out.push_back(s == u"1" || s == u"true" || s == u"True" ? 1 : 0);
      return out;
    }
    case xtype::kMoney:
    case xtype::kSmallMoney: {
      auto v = scaledInteger(t, 4);
      if (!v) return std::nullopt;
      appendLe(out, static_cast<std::uint64_t>(*v), fixedSize(c));
      return out;
    }
    case xtype::kDecimal:
    case xtype::kNumeric:
      return decimal(t, precisionOf(c), scaleOf(c));
    case xtype::kFloat: {
      auto v = real(t);
      if (!v) return std::nullopt;
      std::uint64_t bits;
      std::memcpy(&bits, &*v, 8);
      appendLe(out, bits, 8);
      return out;
    }
    case xtype::kReal: {
      auto v = real(t);
      if (!v) return std::nullopt;
      float f = static_cast<float>(*v);
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      appendLe(out, bits, 4);
      return out;
    }
    case xtype::kDateTime: {
      auto p = dateTime(t);
      if (!p) return std::nullopt;
      // 1/300-second ticks, rounded as SQL Server rounds milliseconds.
      std::int64_t ticks = (p->ticks100ns * 3 + 50'000) / 100'000;
      appendLe(out, static_cast<std::uint64_t>(ticks), 4);
      appendLe(out, static_cast<std::uint64_t>(p->days - kDaysTo1900), 4);
      return out;
    }
    case xtype::kSmallDateTime: {
      auto p = dateTime(t);
      if (!p || p->days < kDaysTo1900) return std::nullopt;
      appendLe(out, static_cast<std::uint64_t>(p->ticks100ns / (60 * kTicksPerSecond)), 2);
      appendLe(out, static_cast<std::uint64_t>(p->days - kDaysTo1900), 2);
      return out;
    }
    case xtype::kDate: {
      auto p = dateTime(t);
      if (!p) return std::nullopt;
      appendLe(out, static_cast<std::uint64_t>(p->days), 3);
      return out;
    }
    case xtype::kTime:
    case xtype::kDateTime2:
    case xtype::kDateTimeOffset: {
      std::u16string text = t;
      if (c.type == xtype::kTime) text = u"1900-01-01 " + std::u16string(trim(t));
      auto p = dateTime(text);
      if (!p) return std::nullopt;
      std::int64_t days = p->days;
      std::int64_t ticks = p->ticks100ns;
      if (c.type == xtype::kDateTimeOffset) {
        // Stored as UTC; the offset follows.
        ticks -= std::int64_t(p->offsetMinutes) * 60 * kTicksPerSecond;
        constexpr std::int64_t kDay = 86400 * kTicksPerSecond;
        while (ticks < 0) ticks += kDay, --days;
        while (ticks >= kDay) ticks -= kDay, ++days;
      }
      int scale = scaleOf(c);
      std::uint64_t units = static_cast<std::uint64_t>(ticks) / pow10(7 - scale);
      appendLe(out, units, timeBytes(static_cast<std::uint8_t>(scale)));
      if (c.type != xtype::kTime) appendLe(out, static_cast<std::uint64_t>(days), 3);
      if (c.type == xtype::kDateTimeOffset) appendLe(out, static_cast<std::uint64_t>(p->offsetMinutes), 2);
      return out;
    }
    case xtype::kChar:
    case xtype::kVarChar:
    case xtype::kText:
      out = narrow(t);
      if (c.type == xtype::kChar) out.resize(fixedSize(c), ' ');
      return out;
    case xtype::kNChar:
    case xtype::kNVarChar:
    case xtype::kNText:
      out = utf16le(t);
      if (c.type == xtype::kNChar) {
        if (out.size() > fixedSize(c)) out.resize(fixedSize(c));
        while (out.size() < fixedSize(c)) putU16(out, u' ');
      }
      return out;
    case xtype::kBinary:
    case xtype::kVarBinary:
    case xtype::kImage:
    case xtype::kTimestamp:
      out = hexBytes(t);
      if (c.type == xtype::kBinary || c.type == xtype::kTimestamp) out.resize(fixedSize(c), 0);
      return out;
    case xtype::kUniqueIdentifier:
      return guid(t);
    case xtype::kXml: {
      // A text given for an xml column is stored as a text-only fragment.
      BinaryXmlBuilder b;
      b.nvarchar(t);
      return b.bytes();
    }
    case xtype::kSqlVariant: {
      if (value.bytes.empty()) return std::nullopt;
      ColumnDescription base;
      base.type = value.bytes[0];
      base.maxLength = 8000;
      if (base.type == xtype::kNVarChar || base.type == xtype::kNChar) base.maxLength = 4000;
      if (base.type == xtype::kDecimal || base.type == xtype::kNumeric) {
        base.precision = 18;
        std::size_t point = t.find(u'.');
        base.scale = static_cast<std::uint8_t>(point == std::u16string::npos ? 0 : t.size() - point - 1);
      }
      // A fixed-length base type is as long as the value given: its
      // characters, or the bytes its hexadecimal digits spell.
      if (base.type == xtype::kChar || base.type == xtype::kNChar) base.maxLength = static_cast<std::int16_t>(t.size());
      if (base.type == xtype::kBinary) base.maxLength = static_cast<std::int16_t>(hexBytes(t).size());
      auto v = encode(base, SqlValue::of(t));
      if (!v) return std::nullopt;
      out = {base.type, 1};
      switch (base.type) {
        case xtype::kDecimal:
        case xtype::kNumeric:
          out.push_back(precisionOf(base));
          out.push_back(scaleOf(base));
          break;
        case xtype::kTime:
        case xtype::kDateTime2:
        case xtype::kDateTimeOffset:
          out.push_back(scaleOf(base));
          break;
        case xtype::kVarBinary:
        case xtype::kBinary:
          appendLe(out, static_cast<std::uint64_t>(catalogLength(base)), 2);
          break;
        case xtype::kVarChar:
        case xtype::kChar:
        case xtype::kNVarChar:
        case xtype::kNChar:
          appendLe(out, static_cast<std::uint64_t>(catalogLength(base)), 2);
          appendLe(out, kDefaultCollation, 4);
          break;
        default:
          break;
      }
      putBytes(out, *v);
      return out;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace synth
