// The value rules of one row: nulls, empties, key columns, the type classes
// that become bytes or change their text, and the length cut.

#include <gtest/gtest.h>

#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/database/RowValues.h"
#include "rows/CellSupport.h"

namespace {

struct Case {
  const char* what;
  int typeClass;
  std::u16string typeText;
  std::u16string text;
  bool isNull;
  bool nullable;
  bool key;
  DbValue expected;
};

MaterializedColumn cell(const Case& c) {
  ColumnDefinition d;
  d.typeIndex = c.typeClass;
  d.typeText = c.typeText;
  d.isNullable = c.nullable ? 1 : 0;
  d.isPrimaryKey = c.key ? 1 : 0;
  return cells::of(d, c.text, c.isNull);
}

TEST(RowValues, EachRuleByTypeClass) {
  const DbValue empty = DbValue::empty();
  auto text = [](std::u16string t) { return DbValue::ofText(std::move(t)); };
  const Case cases[] = {
      {"nullable null int", tc::kInt, u"int(4)", u"NULL", true, true, false, empty},
      {"not-null null int", tc::kInt, u"int(4)", u"NULL", true, false, false, text(u"0")},
      {"key null int", tc::kInt, u"int(4)", u"NULL", true, false, true, text(u"0")},
      {"empty int", tc::kInt, u"int(4)", u"", false, true, false, text(u"0")},
      {"int trimmed", tc::kInt, u"int(4)", u" 42 ", false, true, false, text(u"42")},
      {"empty datetime", tc::kDateTime, u"datetime(8)", u"", false, true, false, text(u"1900-01-01T00:00:00")},
      {"key null datetime", tc::kDateTime, u"datetime(8)", u"NULL", true, false, true, text(u"2024-03-05T00:00:00")},
      {"key null date", tc::kDate, u"date(3)", u"NULL", true, false, true, text(u"2024-03-05 00:00:00")},
      {"not-null null date", tc::kDate, u"date(3)", u"NULL", true, false, false, text(u"1900-01-01 00:00:00")},
      {"key null guid", tc::kUniqueIdentifier, u"uniqueidentifier(16)", u"NULL", true, false, true,
       text(u"{00000000-0000-0000-0000-000000000000}")},
      {"not-null null bit", tc::kBit, u"bit(1)", u"NULL", true, false, false, text(u"0")},
      {"bit False", tc::kBit, u"bit(1)", u"False", false, true, false, text(u"0")},
      {"not-null null decimal", tc::kDecimal, u"decimal(9)", u"NULL", true, false, false, text(u"0.0")},
      {"nullable null decimal", tc::kDecimal, u"decimal(9)", u"NULL", true, true, false, empty},
      {"not-null null time", tc::kTime, u"time(5)", u"NULL", true, false, false, empty},
      {"text NULL is a string", tc::kNVarChar, u"nvarchar(20)", u"NULL", false, true, false, text(u"NULL")},
      {"not-null null nvarchar", tc::kNVarChar, u"nvarchar(20)", u"NULL", true, false, false, text(u"")},
      {"nchar keeps blanks", tc::kNChar, u"nchar(10)", u" a  ", false, true, false, text(u" a  ")},
      {"nvarchar cut to length", tc::kNVarChar, u"nvarchar(4)", u"abcdef", false, true, false, text(u"abcd")},
      {"varbinary", tc::kVarBinary, u"varbinary(10)", u"0x00ff10", false, true, false, DbValue::ofBytes({0, 255, 16})},
      {"varbinary cut", tc::kVarBinary, u"varbinary(2)", u"0x010203", false, true, false, DbValue::ofBytes({1, 2})},
      {"empty binary", tc::kBinary, u"binary(4)", u"", false, true, false, DbValue::ofBytes({})},
      {"timestamp as bytes", tc::kTimestamp, u"timestamp(8)", u"0x00000000000007D1", false, false, false,
       DbValue::ofBytes({0, 0, 0, 0, 0, 0, 7, 0xD1})},
      {"image not-null null", tc::kImage, u"image(16)", u"NULL", true, false, false, DbValue::ofBytes({})},
      {"varchar through 1252", tc::kVarChar, u"varchar(20)", u"café 王", false, true, false, text(u"café ?")},
      {"float as recovered", tc::kFloat, u"float(8)", u"3.14159265358979", false, true, false,
       text(u"3.14159265358979")},
  };
  RowValueContext context;
  context.today = u"2024-03-05";
  for (const Case& c : cases) {
    MaterializedRow row;
    row.columns = {cell(c)};
    const FieldList fields{{u"c"}, {0}};
    const std::vector<DbValue> values = BuildRowValues(row, fields, context);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], c.expected) << c.what << ": " << wide::toUtf8(values[0].text);
  }
}

MaterializedColumn variantCell(std::u16string text, std::optional<SqlVariantBase> base, bool isNull = false) {
  ColumnDefinition d;
  d.typeIndex = tc::kSqlVariant;
  d.typeText = u"sql_variant(8016)";
  d.isNullable = 1;
  MaterializedColumn column = cells::of(d, std::move(text), isNull);
  column.variantBase = base;
  return column;
}

// A sql_variant value goes with the type its parameter is cast to, so the
// server stores the base type the source held; the value itself is what the
// server converts to that type.
TEST(RowValues, SqlVariantCarriesItsBaseType) {
  auto text = [](std::u16string t, std::u16string type) {
    return DbValue::ofText(std::move(t)).castTo(std::move(type));
  };
  struct VariantCase {
    const char* what;
    MaterializedColumn cell;
    DbValue expected;
  };
  const VariantCase cases[] = {
      {"int", variantCell(u"42", SqlVariantBase{systype::kInt, 0, 0, 0}), text(u"42", u"int")},
      {"bigint", variantCell(u"-9223372036854775808", SqlVariantBase{systype::kBigInt, 0, 0, 0}),
       text(u"-9223372036854775808", u"bigint")},
      {"decimal", variantCell(u"12.50", SqlVariantBase{systype::kDecimal, 0, 10, 2}), text(u"12.50", u"decimal(10,2)")},
      {"numeric", variantCell(u"-0.001", SqlVariantBase{systype::kNumeric, 0, 38, 3}),
       text(u"-0.001", u"numeric(38,3)")},
      {"money", variantCell(u"1.5000", SqlVariantBase{systype::kMoney, 0, 0, 0}), text(u"1.5000", u"money")},
      {"float", variantCell(u"1E+20", SqlVariantBase{systype::kFloat, 0, 0, 0}), text(u"1E+20", u"float")},
      {"bit", variantCell(u"True", SqlVariantBase{systype::kBit, 0, 0, 0}), text(u"1", u"bit")},
      {"datetime in the T form", variantCell(u"1996-07-04 00:00:00.000", SqlVariantBase{systype::kDateTime, 0, 0, 0}),
       text(u"1996-07-04T00:00:00.000", u"datetime")},
      {"smalldatetime", variantCell(u"1996-07-16 10:15:00", SqlVariantBase{systype::kSmallDateTime, 0, 0, 0}),
       text(u"1996-07-16T10:15:00", u"smalldatetime")},
      {"datetime2 keeps its form",
       variantCell(u"2024-03-01 10:15:30.123", SqlVariantBase{systype::kDateTime2, 0, 0, 3}),
       text(u"2024-03-01 10:15:30.123", u"datetime2(3)")},
      {"datetimeoffset", variantCell(u"2024-03-01 10:15:30 +05:30", SqlVariantBase{systype::kDateTimeOffset, 0, 0, 0}),
       text(u"2024-03-01 10:15:30 +05:30", u"datetimeoffset(0)")},
      {"time", variantCell(u"10:15:30.1234567", SqlVariantBase{systype::kTime, 0, 0, 7}),
       text(u"10:15:30.1234567", u"time(7)")},
      {"date", variantCell(u"2024-03-01", SqlVariantBase{systype::kDate, 0, 0, 0}), text(u"2024-03-01", u"date")},
      {"uniqueidentifier",
       variantCell(u"6F9619FF-8B86-D011-B42D-00C04FC964FF", SqlVariantBase{systype::kUniqueIdentifier, 0, 0, 0}),
       text(u"6F9619FF-8B86-D011-B42D-00C04FC964FF", u"uniqueidentifier")},
      {"nvarchar in characters", variantCell(u" 王 ' ]", SqlVariantBase{systype::kNVarChar, 40, 0, 0}),
       text(u" 王 ' ]", u"nvarchar(20)")},
      {"empty nvarchar stays a value", variantCell(u"", SqlVariantBase{systype::kNVarChar, 8000, 0, 0}),
       text(u"", u"nvarchar(4000)")},
      {"nchar", variantCell(u"ab", SqlVariantBase{systype::kNChar, 4, 0, 0}), text(u"ab", u"nchar(2)")},
      // The server converts the wide parameter by the database's collation:
      // nothing is lost on the way to it.
      {"varchar", variantCell(u"café 王", SqlVariantBase{systype::kVarChar, 30, 0, 0}),
       text(u"café 王", u"varchar(30)")},
      {"char", variantCell(u"ab   ", SqlVariantBase{systype::kChar, 5, 0, 0}), text(u"ab   ", u"char(5)")},
      {"varbinary as bytes", variantCell(u"0x00FF10", SqlVariantBase{systype::kVarBinary, 8000, 0, 0}),
       DbValue::ofBytes({0x00, 0xFF, 0x10}).castTo(u"varbinary(8000)")},
      {"empty binary", variantCell(u"", SqlVariantBase{systype::kBinary, 4, 0, 0}),
       DbValue::ofBytes({}).castTo(u"binary(4)")},
      // A NULL variant is left to the server's NULL, whatever its base.
      {"null", variantCell(u"NULL", SqlVariantBase{systype::kInt, 0, 0, 0}, true), DbValue::empty()},
      // Without a base type, or with a text or properties the base cannot
      // take, the value goes as plain text (no cast in the statement).
      {"unknown base", variantCell(u"x", std::nullopt), DbValue::ofText(u"x")},
      {"base outside the list", variantCell(u"x", SqlVariantBase{systype::kXml, 0, 0, 0}), DbValue::ofText(u"x")},
      {"text that is no number", variantCell(u"1;drop", SqlVariantBase{systype::kInt, 0, 0, 0}),
       DbValue::ofText(u"1;drop")},
      {"text that is no hex", variantCell(u"0x12;x", SqlVariantBase{systype::kVarBinary, 10, 0, 0}),
       DbValue::ofText(u"0x12;x")},
      {"precision out of range", variantCell(u"1.5", SqlVariantBase{systype::kDecimal, 0, 200, 1}),
       DbValue::ofText(u"1.5")},
      {"scale above precision", variantCell(u"1.5", SqlVariantBase{systype::kDecimal, 0, 2, 9}),
       DbValue::ofText(u"1.5")},
      {"time scale out of range", variantCell(u"10:15:30", SqlVariantBase{systype::kTime, 0, 0, 200}),
       DbValue::ofText(u"10:15:30")},
      // A length out of range gets the widest length of the type.
      {"length out of range", variantCell(u"ab", SqlVariantBase{systype::kVarChar, 0, 0, 0}),
       text(u"ab", u"varchar(8000)")},
  };
  RowValueContext context;
  for (const VariantCase& c : cases) {
    MaterializedRow row;
    row.columns = {c.cell};
    const std::vector<DbValue> values = BuildRowValues(row, {{u"v"}, {0}}, context);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], c.expected) << c.what << ": " << wide::toUtf8(values[0].text) << " / "
                                     << wide::toUtf8(values[0].castType);
  }
}

TEST(RowValues, AllMaxKeepsLongValues) {
  RowValueContext context;
  context.allVariableAsMax = true;
  MaterializedRow row;
  ColumnDefinition d;
  d.typeIndex = tc::kNVarChar;
  d.typeText = u"nvarchar(4)";
  row.columns = {cells::of(d, u"abcdef")};
  EXPECT_EQ(BuildRowValues(row, {{u"c"}, {0}}, context)[0], DbValue::ofText(u"abcdef"));
}

TEST(RowValues, FieldListLeavesComputedColumnsOut) {
  std::vector<ColumnDefinition> columns(3);
  columns[1].physicalOrdinal = -99;
  const FieldList fields = BuildFieldList(columns, {u"a", u"b", u"c]"});
  EXPECT_EQ(fields.names, (std::vector<std::u16string>{u"a", u"c]"}));
  EXPECT_EQ(fields.positions, (std::vector<std::size_t>{0, 2}));
}

}  // namespace
