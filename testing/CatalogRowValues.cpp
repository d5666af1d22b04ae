#include "testing/CatalogRowValues.h"

#include <algorithm>

#include "testing/PageBuilder.h"
#include "testing/ValueEncoder.h"

namespace synth::catalogrows {

std::uint64_t typeCode(const char* two) {
  return std::uint64_t(std::uint8_t(two[0])) | std::uint64_t(std::uint8_t(two[1])) << 8;
}

std::u16string typeName(std::uint8_t t) {
  switch (t) {
    case 34:
      return u"image";
    case 35:
      return u"text";
    case 36:
      return u"uniqueidentifier";
    case 40:
      return u"date";
    case 41:
      return u"time";
    case 42:
      return u"datetime2";
    case 43:
      return u"datetimeoffset";
    case 48:
      return u"tinyint";
    case 52:
      return u"smallint";
    case 56:
      return u"int";
    case 58:
      return u"smalldatetime";
    case 59:
      return u"real";
    case 60:
      return u"money";
    case 61:
      return u"datetime";
    case 62:
      return u"float";
    case 98:
      return u"sql_variant";
    case 99:
      return u"ntext";
    case 104:
      return u"bit";
    case 106:
      return u"decimal";
    case 108:
      return u"numeric";
    case 122:
      return u"smallmoney";
    case 127:
      return u"bigint";
    case 165:
      return u"varbinary";
    case 167:
      return u"varchar";
    case 173:
      return u"binary";
    case 175:
      return u"char";
    case 189:
      return u"timestamp";
    case 231:
      return u"nvarchar";
    case 239:
      return u"nchar";
    case 241:
      return u"xml";
    default:
      return u"";
  }
}

bool isCharacter(std::uint8_t t) {
  return t == xtype::kChar || t == xtype::kVarChar || t == xtype::kText || t == xtype::kNChar ||
         t == xtype::kNVarChar || t == xtype::kNText;
}
bool isPadded(std::uint8_t t) {
  return isCharacter(t) || t == xtype::kBinary || t == xtype::kVarBinary || t == xtype::kImage;
}

// The system tables SQL Server bootstraps from the boot page are keyed by
// object id << 16 (header index id 0); the others are clustered (1 << 48).
std::uint64_t systemUnitId(std::uint32_t obj) {
  return obj == 3 || obj == 5 || obj == 7 || obj == 8 ? std::uint64_t(obj) << 16 : allocUnitId(1, obj);
}

std::uint64_t fixedDateTime() {
  auto p = ValueEncoder::dateTime(u"2024-01-01 12:00:00");
  std::int64_t days = p ? p->days - 693595 : 0;
  std::int64_t ticks = p ? p->ticks100ns * 3 / 100000 : 0;
  return std::uint64_t(std::uint32_t(ticks)) | std::uint64_t(std::uint32_t(days)) << 32;
}

std::vector<std::uint8_t> identityValue(const ColumnDescription& c, std::int64_t current) {
  // [current][increment][seed][flag], each of the column's storage size.
  const std::size_t n = std::max<std::size_t>(1, ValueEncoder::fixedSize(c));
  std::vector<std::uint8_t> out;
  auto put = [&](std::int64_t v) {
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  };
  put(current);
  put(c.identity->second);
  put(c.identity->first);
  out.push_back(0);
  return out;
}

}  // namespace synth::catalogrows
