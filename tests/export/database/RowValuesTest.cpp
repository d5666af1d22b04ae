// The value rules of one row: nulls, empties, key columns, the type classes
// that become bytes or change their text, and the length cut.

#include "export/database/RowValues.h"

#include <gtest/gtest.h>

#include "common/TypeClass.h"
#include "common/WideText.h"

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
  MaterializedColumn column;
  column.typeIndex = c.typeClass;
  column.typeText = c.typeText;
  column.valueText = c.text;
  column.isNull = c.isNull;
  column.isNullable = c.nullable ? 1 : 0;
  column.isPrimaryKey = c.key ? 1 : 0;
  return column;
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

TEST(RowValues, AllMaxKeepsLongValues) {
  RowValueContext context;
  context.allVariableAsMax = true;
  MaterializedRow row;
  MaterializedColumn column;
  column.typeIndex = tc::kNVarChar;
  column.typeText = u"nvarchar(4)";
  column.valueText = u"abcdef";
  row.columns = {column};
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
