#include "catalog/ColumnTypeName.h"

#include <charconv>
#include <optional>

#include "common/TypeClass.h"
#include "common/WideText.h"

namespace {

std::optional<std::int64_t> parseDecimal(const std::u16string& text) {
  std::string narrow;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    narrow += static_cast<char>(c);
  }
  std::int64_t value = 0;
  const char* end = narrow.data() + narrow.size();
  auto [ptr, ec] = std::from_chars(narrow.data(), end, value);
  if (ec != std::errc() || ptr != end || narrow.empty()) return std::nullopt;
  return value;
}

// The stored byte length: the column's own, else the one in its type text
// (7.0/2000 catalogs fill only the text).
std::int64_t storedLength(const ColumnDefinition& column) {
  if (column.maxLength != 0) return column.maxLength;
  return declaredLengthOf(column.typeText).bytes;
}

std::u16string lengthText(std::int64_t n) { return n == -1 ? std::u16string(u"max") : wide::number(n); }

}  // namespace

DeclaredLength declaredLengthOf(const std::u16string& typeText) {
  DeclaredLength d;
  const std::size_t open = typeText.find(u'(');
  const std::size_t close = typeText.find(u')');
  if (open != std::u16string::npos && close != std::u16string::npos && close > open)
    d.text = typeText.substr(open + 1, close - open - 1);
  d.bytes = parseDecimal(d.text).value_or(0);
  if (d.bytes == -1)
    d.text = u"max";
  else if (d.text.empty())
    d.text = u"8000";
  return d;
}

std::u16string columnTypeName(const ColumnDefinition& column) {
  const std::int64_t bytes = storedLength(column);
  auto sized = [&](const char16_t* name, std::int64_t n) { return std::u16string(name) + u"(" + lengthText(n) + u")"; };
  auto scaled = [&](const char16_t* name) { return std::u16string(name) + u"(" + wide::number(column.scale) + u")"; };
  auto exact = [&](const char16_t* name) {
    return std::u16string(name) + u"(" + wide::number(column.precision) + u"," + wide::number(column.scale) + u")";
  };
  switch (column.typeIndex) {
    case tc::kBigInt:
      return u"bigint";
    case tc::kBinary:
      return sized(u"binary", bytes);
    case tc::kBit:
      return u"bit";
    case tc::kChar:
      return sized(u"char", bytes);
    case tc::kDateTime:
      return u"datetime";
    case tc::kDate:
      return u"date";
    case tc::kTime:
      return scaled(u"time");
    case tc::kDateTime2:
      return scaled(u"datetime2");
    case tc::kDateTimeOffset:
      return scaled(u"datetimeoffset");
    case tc::kInt:
      return u"int";
    case tc::kNChar:
      return sized(u"nchar", bytes == -1 ? -1 : bytes / 2);
    case tc::kNVarChar:
      return sized(u"nvarchar", bytes == -1 ? -1 : bytes / 2);
    case tc::kSmallInt:
      return u"smallint";
    case tc::kTinyInt:
      return u"tinyint";
    case tc::kUniqueIdentifier:
      return u"uniqueidentifier";
    case tc::kVarBinary:
      return sized(u"varbinary", bytes);
    case tc::kVarChar:
      return sized(u"varchar", bytes);
    case tc::kSysName:
      return u"sysname";
    case tc::kNText:
      return u"ntext";
    case tc::kSqlVariant:
      return u"sql_variant";
    case tc::kMoney:
      return u"money";
    case tc::kFloat:
      return u"float";
    case tc::kNumeric:
      return exact(u"numeric");
    case tc::kDecimal:
      return exact(u"decimal");
    case tc::kImage:
      return u"image";
    case tc::kText:
      return u"text";
    case tc::kSmallDateTime:
      return u"smalldatetime";
    case tc::kReal:
      return u"real";
    case tc::kSmallMoney:
      return u"smallmoney";
    case tc::kTimestamp:
      return u"timestamp";
    case tc::kHierarchyId:
      return u"hierarchyid";
    case tc::kGeometry:
      return u"geometry";
    case tc::kGeography:
      return u"geography";
    case tc::kXml:
      return u"xml";
    default:
      return column.typeText;
  }
}
