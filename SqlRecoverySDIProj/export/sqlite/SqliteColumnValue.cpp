#include "export/sqlite/SqliteColumnValue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "catalog/ColumnTypeName.h"
#include "common/TypeClass.h"
#include "common/WideText.h"

namespace {

// Identity decimals of up to 18 digits always fit a 64-bit integer.
constexpr int kWidestIntegerPrecision = 18;

std::optional<std::int64_t> integerOf(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

template <typename Number>
std::optional<Number> realOf(const std::string& text) {
  Number value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::vector<std::uint8_t>> bytesOfHex(const std::string& text) {
  if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() % 2 != 0)
    return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2 - 1);
  for (std::size_t i = 2; i < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

bool isIdentityInteger(const ColumnDefinition& c) {
  const bool exact = c.typeIndex == tc::kDecimal || c.typeIndex == tc::kNumeric;
  return exact && c.isIdentity && c.scale == 0 && c.precision <= kWidestIntegerPrecision;
}

}  // namespace

SqliteStorage sqliteStorageOf(const ColumnDefinition& column) {
  switch (column.typeIndex) {
    case tc::kBigInt:
    case tc::kInt:
    case tc::kSmallInt:
    case tc::kTinyInt:
    case tc::kBit:
      return SqliteStorage::Integer;
    case tc::kFloat:
    case tc::kReal:
      return SqliteStorage::Real;
    case tc::kBinary:
    case tc::kVarBinary:
    case tc::kImage:
    case tc::kTimestamp:
    case tc::kHierarchyId:
    case tc::kGeometry:
    case tc::kGeography:
      return SqliteStorage::Blob;
    default:
      return isIdentityInteger(column) ? SqliteStorage::Integer : SqliteStorage::Text;
  }
}

SqliteAffinity sqliteAffinityOf(const std::string& declaredType) {
  std::string t = declaredType;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
  auto has = [&](const char* piece) { return t.find(piece) != std::string::npos; };
  if (has("INT")) return SqliteAffinity::Integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return SqliteAffinity::Text;
  if (has("BLOB") || t.empty()) return SqliteAffinity::Blob;
  if (has("REAL") || has("FLOA") || has("DOUB")) return SqliteAffinity::Real;
  return SqliteAffinity::Numeric;
}

std::string sqliteDeclaredType(const ColumnDefinition& column) {
  std::string name = wide::toUtf8(columnTypeName(column));
  // SQLite takes only numbers in a type's brackets: "(max)" is left out.
  if (const std::size_t max = name.find("(max)"); max != std::string::npos) name.erase(max);
  const SqliteAffinity affinity = sqliteAffinityOf(name);
  bool keeps = false;
  switch (sqliteStorageOf(column)) {
    // Integer and numeric affinity keep integers; real affinity keeps reals
    // (numeric affinity would turn 3.0 into the integer 3); blobs are never
    // converted; only text affinity keeps every text as it is.
    case SqliteStorage::Integer:
      keeps = affinity == SqliteAffinity::Integer || affinity == SqliteAffinity::Numeric;
      break;
    case SqliteStorage::Real:
      keeps = affinity == SqliteAffinity::Real;
      break;
    case SqliteStorage::Blob:
      keeps = true;
      break;
    case SqliteStorage::Text:
      keeps = affinity == SqliteAffinity::Text;
      break;
  }
  if (keeps) return name;
  switch (sqliteStorageOf(column)) {
    case SqliteStorage::Real:
      return "REAL " + name;
    default:
      return "TEXT " + name;
  }
}

std::u16string isoOffsetText(const std::u16string& text) {
  // "... hh:mm:ss[.fffffff] +hh:mm": the blank is the sixth unit from the end.
  constexpr std::size_t kOffsetWidth = 6;
  if (text.size() > kOffsetWidth && text[text.size() - kOffsetWidth - 1] == u' ' &&
      (text[text.size() - kOffsetWidth] == u'+' || text[text.size() - kOffsetWidth] == u'-'))
    return text.substr(0, text.size() - kOffsetWidth - 1) + text.substr(text.size() - kOffsetWidth);
  return text;
}

SqliteValue sqliteValueOf(const MaterializedColumn& value, SqliteStorage storage) {
  SqliteValue out;
  if (value.isNull) return out;
  const std::u16string& text = value.valueText;
  std::string utf8 = wide::toUtf8(value.column().typeIndex == tc::kDateTimeOffset ? isoOffsetText(text) : text);
  switch (storage) {
    case SqliteStorage::Integer: {
      std::optional<std::int64_t> n;
      if (value.column().typeIndex == tc::kBit && (utf8 == "True" || utf8 == "False"))
        n = utf8 == "True" ? 1 : 0;
      else
        n = integerOf(utf8);
      if (n) {
        out.kind = SqliteValue::Kind::Integer;
        out.integer = *n;
        return out;
      }
      break;
    }
    case SqliteStorage::Real: {
      // A real is read as the 4-byte float it was, so its widening is the
      // stored value exactly.
      std::optional<double> d;
      if (value.column().typeIndex == tc::kReal) {
        if (auto f = realOf<float>(utf8)) d = static_cast<double>(*f);
      } else {
        d = realOf<double>(utf8);
      }
      if (d) {
        out.kind = SqliteValue::Kind::Real;
        out.real = *d;
        return out;
      }
      break;
    }
    case SqliteStorage::Blob:
      if (auto bytes = bytesOfHex(utf8)) {
        out.kind = SqliteValue::Kind::Blob;
        out.blob = std::move(*bytes);
        return out;
      }
      break;
    case SqliteStorage::Text:
      break;
  }
  out.kind = SqliteValue::Kind::Text;
  out.text = std::move(utf8);
  return out;
}
