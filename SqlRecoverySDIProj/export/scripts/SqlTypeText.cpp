#include "export/scripts/SqlTypeText.h"

#include "common/CKelvraTarnwellProjApp.h"
#include "common/TypeClass.h"
#include "common/WideText.h"

namespace {

// Lengths of the widest non-max types: nvarchar counts characters, the
// others bytes.
constexpr std::int64_t kNVarCharWidest = 4000;
constexpr std::int64_t kVarWidest = 8000;

std::u16string sizeOf(std::int64_t n) { return wide::number(n); }

}  // namespace

std::u16string SqlTypeText(const ColumnDefinition& column, SqlFlavour flavour, const CKelvraTarnwellProjApp& app) {
  const DeclaredLength length = declaredLengthOf(column.typeText);
  const std::u16string& L = length.text;
  const std::int64_t n = length.bytes;
  const std::u16string sparse = column.isSparse ? u"  SPARSE" : u"";
  const bool legacy = app.LegacyLayout != 0;
  const bool asMax = n == -1 || app.exportOptions.allVariableAsMax;
  auto scaled = [&](const char* name) { return wide::fromLatin1(name) + u"(" + sizeOf(column.scale) + u")" + sparse; };
  auto exact = [&](const char* name) {
    if (column.precision < 1 || column.precision > 38 || column.scale > 18) return u"char(45)" + sparse;
    return wide::fromLatin1(name) + u"(" + sizeOf(column.precision) + u", " + sizeOf(column.scale) + u")" + sparse;
  };

  std::u16string text;
  switch (column.typeIndex) {
    case tc::kBigInt:
      text = u"BigInt" + sparse;
      break;
    case tc::kBinary:
      text = u"binary(" + L + u")" + sparse;
      break;
    case tc::kBit:
      text = u"bit" + sparse;
      break;
    case tc::kChar:
      text = u"char(" + L + u")" + sparse;
      break;
    case tc::kDateTime:
      text = u"datetime" + sparse;
      break;
    case tc::kDate:
      text = u"date" + sparse;
      break;
    case tc::kTime:
      text = scaled("time");
      break;
    case tc::kDateTime2:
      text = scaled("DateTime2");
      break;
    case tc::kDateTimeOffset:
      text = scaled("datetimeoffset");
      break;
    case tc::kInt:
      text = u"int" + sparse;
      break;
    case tc::kNChar:
      text = (n == -1 ? u"nchar(" + L + u")" : u"nchar(" + sizeOf(n / 2) + u")") + sparse;
      break;
    case tc::kNVarChar:
      if (asMax)
        text = legacy ? u"nvarchar(4000)" + sparse : u"nvarchar(max)" + sparse;
      else
        text = u"nvarchar(" + (n >= kNVarCharWidest ? std::u16string(u"4000") : sizeOf(n / 2)) + u")" + sparse;
      break;
    case tc::kSmallInt:
      text = u"smallint" + sparse;
      break;
    case tc::kTinyInt:
      text = u"tinyint" + sparse;
      break;
    case tc::kUniqueIdentifier:
      text = u"uniqueidentifier" + sparse;
      break;
    case tc::kVarBinary:
      // A sparse column cannot be varbinary(max); the 4000 form can.
      if (asMax)
        text = legacy ? u"varbinary(4000)" + sparse : u"varbinary(max)";
      else
        text = u"varbinary(" + (n > kVarWidest ? std::u16string(u"8000") : L) + u")" + sparse;
      break;
    case tc::kVarChar:
      if (asMax)
        text = legacy ? u"varchar(4000)" + sparse : u"varchar(max)" + sparse;
      else
        text = u"varchar(" + (n > kVarWidest ? std::u16string(u"8000") : L) + u")" + sparse;
      break;
    case tc::kNText:
      text = u"ntext";
      break;
    case tc::kSqlVariant:
      text = u"sql_variant" + sparse;
      break;
    case tc::kMoney:
      text = u"money" + sparse;
      break;
    case tc::kFloat:
      text = u"float" + sparse;
      break;
    case tc::kNumeric:
      text = exact("numeric");
      break;
    case tc::kDecimal:
      text = exact("decimal");
      break;
    case tc::kImage:
      text = u"image" + sparse;
      break;
    case tc::kText:
      text = u"text";
      break;
    case tc::kSmallDateTime:
      text = u"smalldatetime" + sparse;
      break;
    case tc::kReal:
      text = u"real" + sparse;
      break;
    case tc::kSmallMoney:
      text = u"smallmoney" + sparse;
      break;
    case tc::kTimestamp:
      text = (flavour == SqlFlavour::Script ? u"char(22)" : u"varbinary(20)") + sparse;
      break;
    case tc::kHierarchyId:
      text = u"hierarchyid" + sparse;
      break;
    case tc::kGeometry:
      text = u"geometry" + sparse;
      break;
    case tc::kGeography:
      text = u"geography" + sparse;
      break;
    case tc::kXml:
      text = u"xml" + sparse;
      break;
    default:
      text = u"text";
      break;
  }

  const std::int32_t id = column.collationId;
  if (app.exportOptions.addCollateClauses && id != 0 && id != -1 && app.collationKnown &&
      static_cast<std::int64_t>(id) != app.collationId) {
    auto it = app.collationMap.find(static_cast<std::int64_t>(id));
    if (it != app.collationMap.end() && !it->second.name.empty()) text += u" collate " + it->second.name;
  }
  return text;
}
