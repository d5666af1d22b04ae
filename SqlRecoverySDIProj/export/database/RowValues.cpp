#include "export/database/RowValues.h"

#include <optional>

#include "common/ByteView.h"
#include "common/CodePage.h"
#include "common/TypeClass.h"
#include "export/scripts/AnsiText.h"
#include "export/scripts/SqlLiteral.h"
#include "export/scripts/SqlTypeText.h"

namespace {

// sql_variant values this long hold narrow text only (a variant stores at
// most 8000 bytes).
constexpr std::size_t kNarrowVariantLength = 8000;
const std::u16string kDefaultDate = u"1900-01-01 00:00:00";

bool isNumeric(int t) {
  switch (t) {
    case tc::kBigInt:
    case tc::kInt:
    case tc::kSmallInt:
    case tc::kTinyInt:
    case tc::kMoney:
    case tc::kFloat:
    case tc::kReal:
    case tc::kSmallMoney:
      return true;
    default:
      return false;
  }
}

bool isCharLike(int t) {
  switch (t) {
    case tc::kVarChar:
    case tc::kNVarChar:
    case tc::kNChar:
    case tc::kChar:
    case tc::kText:
    case tc::kNText:
    case tc::kImage:
      return true;
    default:
      return false;
  }
}

// Values whose every character is data: white space at their ends is kept.
bool isCharacter(int t) {
  return t == tc::kChar || t == tc::kVarChar || t == tc::kText || t == tc::kSqlVariant || t == tc::kNChar ||
         t == tc::kNVarChar || t == tc::kNText || t == tc::kXml;
}

bool isDateKind(int t) {
  return t == tc::kDateTime || t == tc::kDate || t == tc::kDateTime2 || t == tc::kSmallDateTime;
}

bool isBinary(int t) {
  switch (t) {
    case tc::kBinary:
    case tc::kVarBinary:
    case tc::kImage:
    case tc::kTimestamp:
    case tc::kHierarchyId:
    case tc::kGeometry:
    case tc::kGeography:
      return true;
    default:
      return false;
  }
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string trimmed(const std::u16string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::vector<std::uint8_t> hexBytes(const std::u16string& text) {
  std::size_t at = 0;
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) at = 2;
  std::vector<std::uint8_t> bytes;
  bytes.reserve((text.size() - at) / 2);
  for (; at + 1 < text.size(); at += 2) {
    const int high = hexDigit(text[at]);
    const int low = hexDigit(text[at + 1]);
    // A value text that is not hexadecimal (a placeholder) holds no bytes.
    if (high < 0 || low < 0) break;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::u16string throughCodePage(const std::u16string& text, std::int32_t codePage) {
  const std::string bytes = ansiBytes(text, codePage);
  return CodePage::toWide(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), codePage);
}

// Values longer than the declared length cannot be stored in the column;
// they are cut to it, as the script export cuts them.
void cutToDeclaredLength(std::u16string& v, int t, const MaterializedColumn& cell, const RowValueContext& context) {
  if (context.allVariableAsMax) return;
  if (t != tc::kVarChar && t != tc::kNVarChar && t != tc::kSqlVariant && t != tc::kVarBinary) return;
  const DeclaredLength length = declaredLengthOf(cell.column().typeText);
  if (length.text == u"max") return;
  const std::int64_t n = length.text == u"8000" && length.bytes == 0 ? 8000 : length.bytes;
  if (n <= 0) return;
  if (t == tc::kVarBinary) {
    const auto keep = static_cast<std::size_t>(2 * n + 2);
    if (v.size() > keep) v.resize(keep);
    return;
  }
  if (v.size() > static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n));
}

// A sql_variant value whose base type is known goes as a parameter the
// INSERT casts to that type: bound as text the server would store every
// variant as nvarchar. Binary bases go as bytes, bit as 1/0, datetime in the
// form every language reads alike. Nothing when the text does not read as
// its base type; it then goes as plain text, as a variant of unknown base.
std::optional<DbValue> variantValue(const std::u16string& v, const SqlVariantBase& base) {
  std::optional<std::u16string> type = sqlVariantCastType(base, v);
  if (!type) return std::nullopt;
  switch (base.systemTypeId) {
    case systype::kBinary:
    case systype::kVarBinary:
      return DbValue::ofBytes(hexBytes(v)).castTo(std::move(*type));
    case systype::kBit:
      return DbValue::ofText(v == u"True" ? u"1" : u"0").castTo(std::move(*type));
    case systype::kDateTime:
    case systype::kSmallDateTime:
      return DbValue::ofText(isoDateTime(v)).castTo(std::move(*type));
    default:
      return DbValue::ofText(v).castTo(std::move(*type));
  }
}

DbValue valueOf(const MaterializedColumn& cell, const RowValueContext& context) {
  const int t = cell.column().typeIndex;
  std::u16string v = isCharacter(t) ? cell.valueText : trimmed(cell.valueText);
  if (!cell.isNull) cutToDeclaredLength(v, t, cell, context);
  if (t == tc::kSqlVariant && !cell.isNull && cell.variantBase)
    if (std::optional<DbValue> variant = variantValue(v, *cell.variantBase)) return std::move(*variant);
  if (!cell.isNull && v.empty() && isDateKind(t)) v = kDefaultDate;
  if (!cell.isNull && !v.empty()) return TextToVariant(v, t, context);
  // An empty binary value is a value (no bytes), not a null.
  if (!cell.isNull && isBinary(t)) return DbValue::ofBytes({});

  if (cell.column().isPrimaryKey) {
    // A key column cannot stay null: it gets the neutral value of its type.
    if (isNumeric(t))
      v = u"0";
    else if (isDateKind(t))
      v = context.today + u" 00:00:00";
    else if (t == tc::kUniqueIdentifier)
      v = u"00000000-0000-0000-0000-000000000000";
    else
      v.clear();
    return TextToVariant(v, t, context);
  }
  const bool nullable = cell.column().isNullable != 0;
  if (isCharLike(t) || isNumeric(t)) {
    if (cell.isNull && nullable) return DbValue::empty();
    return TextToVariant(isNumeric(t) ? u"0" : u"", t, context);
  }
  if (nullable) return DbValue::empty();
  if (isDateKind(t)) return TextToVariant(kDefaultDate, t, context);
  if (t == tc::kBit) return TextToVariant(u"False", t, context);
  if (t == tc::kDecimal || t == tc::kNumeric) return TextToVariant(u"0.0", t, context);
  return DbValue::empty();
}

}  // namespace

FieldList BuildFieldList(const std::vector<ColumnDefinition>& columns,
                         const std::vector<std::u16string>& writtenNames) {
  FieldList fields;
  for (std::size_t i = 0; i < columns.size() && i < writtenNames.size(); ++i) {
    if (columns[i].physicalOrdinal == kComputedOrdinal || writtenNames[i].empty()) continue;
    fields.names.push_back(writtenNames[i]);
    fields.positions.push_back(i);
  }
  return fields;
}

std::vector<DbValue> BuildRowValues(const MaterializedRow& row, const FieldList& fields,
                                    const RowValueContext& context) {
  std::vector<DbValue> values;
  values.reserve(fields.positions.size());
  for (std::size_t position : fields.positions)
    values.push_back(position < row.columns.size() ? valueOf(row.columns[position], context) : DbValue::empty());
  return values;
}

DbValue TextToVariant(const std::u16string& text, int typeClass, const RowValueContext& context) {
  // A timestamp column is created as varbinary(20): its hexadecimal text
  // must arrive as bytes, not as the characters of the text.
  if (isBinary(typeClass)) return DbValue::ofBytes(hexBytes(text));
  switch (typeClass) {
    case tc::kBit:
      if (text == u"True") return DbValue::ofText(u"1");
      if (text == u"False") return DbValue::ofText(u"0");
      return DbValue::ofText(text);
    case tc::kUniqueIdentifier:
      return DbValue::ofText(u"{" + text + u"}");
    case tc::kVarChar:
    case tc::kText:
      return DbValue::ofText(throughCodePage(text, context.ansiCodePage));
    case tc::kSqlVariant:
      return DbValue::ofText(text.size() >= kNarrowVariantLength ? throughCodePage(text, context.ansiCodePage) : text);
    case tc::kDateTime:
    case tc::kSmallDateTime:
      return DbValue::ofText(isoDateTime(text));
    default:
      return DbValue::ofText(text);
  }
}
