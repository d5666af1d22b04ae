// Literals of recovered values, including the rules that keep data intact.

#include <gtest/gtest.h>

#include "TsqlLiteralEvaluator.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/scripts/SqlLiteral.h"
#include "rows/CellSupport.h"

namespace {

MaterializedColumn cell(int typeIndex, const char16_t* value, const char16_t* typeText = u"", bool isNull = false,
                        bool key = false) {
  ColumnDefinition d;
  d.typeIndex = typeIndex;
  d.typeText = typeText;
  d.isPrimaryKey = key;
  return cells::of(d, value, isNull);
}

struct LiteralCase {
  MaterializedColumn cell;
  const char16_t* expected;
};

TEST(SqlLiteral, ValuesOfEveryKind) {
  LiteralContext context;
  context.today = u"2024-03-05";
  context.sideFiles = true;
  const LiteralCase cases[] = {
      {cell(tc::kInt, u" 42 "), u"42,"},
      {cell(tc::kVarChar, u"it's", u"varchar(10)"), u"'it''s',"},
      // Unicode text keeps every character: N'...'.
      {cell(tc::kNVarChar, u"王小明", u"nvarchar(100)"), u"N'王小明',"},
      {cell(tc::kNChar, u"Σ", u"nchar(2)"), u"N'Σ',"},
      {cell(tc::kNText, u"x"), u"N'x',"},
      {cell(tc::kXml, u"<a b='1'/>"), u"N'<a b=''1''/>',"},
      // Character values keep their white space.
      {cell(tc::kVarChar, u"  padded \r\n", u"varchar(20)"), u"'  padded \r\n',"},
      // Float values as recovered: no cut of integral or fraction digits.
      {cell(tc::kFloat, u"123456789", u"float(8)"), u"123456789,"},
      {cell(tc::kFloat, u"3.14159265358979", u"float(8)"), u"3.14159265358979,"},
      // Null by the flag; the text "NULL" of a string is a string.
      {cell(tc::kVarChar, u"NULL", u"varchar(10)", false), u"'NULL',"},
      {cell(tc::kVarChar, u"NULL", u"varchar(10)", true), u"NULL,"},
      {cell(tc::kInt, u"NULL", u"", true), u"NULL,"},
      {cell(tc::kInt, u""), u"0,"},
      {cell(tc::kVarChar, u"", u"varchar(10)"), u"'',"},
      // An empty binary value is 0x: a quoted placeholder would be stored as
      // the bytes of its characters.
      {cell(tc::kBinary, u""), u"0x,"},
      {cell(tc::kVarBinary, u" "), u"0x,"},
      {cell(tc::kImage, u""), u"0x,"},
      {cell(tc::kInt, u"NULL", u"", true, true), u"0,"},
      {cell(tc::kDateTime, u"NULL", u"", true, true), u"'2024-03-05T00:00:00',"},
      {cell(tc::kDate, u"NULL", u"", true, true), u"'2024-03-05 00:00:00',"},
      {cell(tc::kUniqueIdentifier, u"NULL", u"", true, true), u"'00000000-0000-0000-0000-000000000000',"},
      {cell(tc::kBinary, u"NULL", u"", true, true), u"0x,"},
      // Binary: hexadecimal text, side files and the varbinary cut.
      {cell(tc::kVarBinary, u"0x0A0B", u"varbinary(10)"), u"0x0A0B,"},
      {cell(tc::kVarBinary, u"0x0A0B0C", u"varbinary(2)"), u"0x0A0B,"},
      {cell(tc::kTimestamp, u"0x00000000000007D1"), u"0x00000000000007D1,"},
      {cell(tc::kImage, u"\\Blob_O'Brien\\1_blob"),
       u"(Select * from OPENROWSET(BULK N'$(DIR)\\Blob_O''Brien\\1_blob',SINGLE_BLOB) as Image),"},
      // A sql_variant whose base type is unknown keeps its characters.
      {cell(tc::kSqlVariant, u"a'b", u"sql_variant(8016)"), u"CAST(N'a''b' AS nvarchar(4000)),"},
      {cell(tc::kSqlVariant, u""), u"'',"},
      {cell(tc::kSqlVariant, u"", u"", false, true), u"CAST(N'' AS nvarchar(4000)),"},
      // What sqlcmd would take for its own is split into concatenated pieces;
      // the first piece is of a max type, so the + never cuts the value.
      {cell(tc::kNVarChar, u"$(document).ready()", u"nvarchar(40)"),
       u"CONVERT(nvarchar(max),N'$')+N'(document).ready()',"},
      {cell(tc::kVarChar, u"a\r\nGO\r\nb", u"varchar(20)"), u"CONVERT(varchar(max),'a\r\n')+'GO\r\nb',"},
      {cell(tc::kVarChar, u"a\n  go\n:r x\n!!dir", u"varchar(40)"),
       u"CONVERT(varchar(max),'a\n  ')+'go\n'+':r x\n'+'!!dir',"},
      // An apostrophe and plus in the value never pass for the piece joint.
      {cell(tc::kNVarChar, u"x'+N'y\nGO", u"nvarchar(40)"), u"CONVERT(nvarchar(max),N'x''+N''y\n')+N'GO',"},
      {cell(tc::kVarChar, u"a\nquit\n\tExit(select 1)\nRESET\ned", u"varchar(40)"),
       u"CONVERT(varchar(max),'a\n')+'quit\n\t'+'Exit(select 1)\n'+'RESET\n'+'ed',"},
      {cell(tc::kVarChar, u"GOOD\ngone\ngo_on\n GO2\nquitter\nEDIT\nexits\nresets", u"varchar(80)"),
       u"'GOOD\ngone\ngo_on\n GO2\nquitter\nEDIT\nexits\nresets',"},
      {cell(tc::kSqlVariant, u"x$(y)", u"sql_variant(8016)"),
       u"CAST(CONVERT(nvarchar(max),N'x$')+N'(y)' AS nvarchar(4000)),"},
      // datetime and smalldatetime in the ISO 8601 form every session
      // language reads alike; the other date types are neutral as they are.
      {cell(tc::kDateTime, u"1996-07-04 00:00:00.000"), u"'1996-07-04T00:00:00.000',"},
      {cell(tc::kSmallDateTime, u"1996-07-16 10:15:00"), u"'1996-07-16T10:15:00',"},
      {cell(tc::kDate, u"1996-07-16"), u"'1996-07-16',"},
      {cell(tc::kDateTime2, u"1996-07-16 10:15:00.1234567"), u"'1996-07-16 10:15:00.1234567',"},
      {cell(tc::kDateTimeOffset, u"1996-07-16 10:15:00.123 +05:30"), u"'1996-07-16 10:15:00.123 +05:30',"},
      // Narrow text outside ASCII reaches the server as Unicode and is
      // converted there by the column's collation.
      {cell(tc::kVarChar, u"周杰伦", u"varchar(20)"), u"N'周杰伦',"},
      {cell(tc::kChar, u"café  ", u"char(6)"), u"N'café  ',"},
      {cell(tc::kText, u"Привет"), u"N'Привет',"},
      {cell(tc::kVarChar, u"plain ~ascii", u"varchar(20)"), u"'plain ~ascii',"},
      // CLR values keep their bytes and their type; the root hierarchyid has
      // no bytes and is a value, not a NULL.
      {cell(tc::kHierarchyId, u"0x58"), u"CAST(0x58 AS hierarchyid),"},
      {cell(tc::kHierarchyId, u""), u"CAST(0x AS hierarchyid),"},
      {cell(tc::kGeometry, u"", u"", true), u"NULL,"},
      {cell(tc::kGeography, u"0xE610000001140000000000000000"), u"CAST(0xE610000001140000000000000000 AS geography),"},
      {cell(tc::kGeometry, u"\\Shapes\\1_shape"),
       u"CAST((Select * from OPENROWSET(BULK N'$(DIR)\\Shapes\\1_shape',SINGLE_BLOB) as Image) AS geometry),"},
      {cell(tc::kBit, u"True"), u"'True',"},
  };
  for (const LiteralCase& c : cases)
    EXPECT_EQ(SqlLiteral(c.cell, context), c.expected) << wide::toUtf8(c.cell.valueText);
}

MaterializedColumn variant(const char16_t* value, std::uint8_t baseType, std::int32_t maxLength = 0,
                           std::uint8_t precision = 0, std::uint8_t scale = 0) {
  MaterializedColumn c = cell(tc::kSqlVariant, value, u"sql_variant(8016)");
  c.variantBase = SqlVariantBase{baseType, maxLength, precision, scale};
  return c;
}

// Each sql_variant value is cast to the base type it had, so the replayed
// variant holds an int where the source held an int, and Unicode text stays
// Unicode.
TEST(SqlLiteral, SqlVariantKeepsItsBaseType) {
  LiteralContext context;
  const LiteralCase cases[] = {
      {variant(u"42", systype::kInt), u"CAST(42 AS int),"},
      {variant(u"200", systype::kTinyInt), u"CAST(200 AS tinyint),"},
      {variant(u"-5", systype::kSmallInt), u"CAST(-5 AS smallint),"},
      {variant(u"-5000000000", systype::kBigInt), u"CAST(-5000000000 AS bigint),"},
      {variant(u"3.14", systype::kDecimal, 0, 3, 2), u"CAST(3.14 AS decimal(3,2)),"},
      {variant(u"7.50", systype::kNumeric, 0, 18, 2), u"CAST(7.50 AS numeric(18,2)),"},
      {variant(u"1.5000", systype::kMoney), u"CAST(1.5000 AS money),"},
      {variant(u"-2.5000", systype::kSmallMoney), u"CAST(-2.5000 AS smallmoney),"},
      {variant(u"1E+20", systype::kFloat), u"CAST(1E+20 AS float),"},
      {variant(u"1.5", systype::kReal), u"CAST(1.5 AS real),"},
      {variant(u"True", systype::kBit), u"CAST(1 AS bit),"},
      {variant(u"False", systype::kBit), u"CAST(0 AS bit),"},
      {variant(u"2024-03-01 10:15:00.123", systype::kDateTime), u"CAST('2024-03-01T10:15:00.123' AS datetime),"},
      {variant(u"2024-03-01 10:15:00", systype::kSmallDateTime), u"CAST('2024-03-01T10:15:00' AS smalldatetime),"},
      {variant(u"2024-03-01", systype::kDate), u"CAST('2024-03-01' AS date),"},
      {variant(u"10:15:30.123", systype::kTime, 0, 0, 3), u"CAST('10:15:30.123' AS time(3)),"},
      {variant(u"2024-03-01 10:15:30.1234567", systype::kDateTime2, 0, 0, 7),
       u"CAST('2024-03-01 10:15:30.1234567' AS datetime2(7)),"},
      {variant(u"2024-03-01 10:15:30 +05:30", systype::kDateTimeOffset, 0, 0, 0),
       u"CAST('2024-03-01 10:15:30 +05:30' AS datetimeoffset(0)),"},
      {variant(u"6F9619FF-8B86-D011-B42D-00C04FC964FF", systype::kUniqueIdentifier),
       u"CAST('6F9619FF-8B86-D011-B42D-00C04FC964FF' AS uniqueidentifier),"},
      {variant(u"0x0102", systype::kVarBinary, 8000), u"CAST(0x0102 AS varbinary(8000)),"},
      {variant(u"0x00AB", systype::kBinary, 2), u"CAST(0x00AB AS binary(2)),"},
      {variant(u"", systype::kVarBinary, 10), u"CAST(0x AS varbinary(10)),"},
      {variant(u"it's", systype::kVarChar, 8000), u"CAST('it''s' AS varchar(8000)),"},
      {variant(u"周杰伦", systype::kVarChar, 20), u"CAST(N'周杰伦' AS varchar(20)),"},
      {variant(u"", systype::kVarChar, 20), u"CAST('' AS varchar(20)),"},
      {variant(u"fixed", systype::kChar, 5), u"CAST('fixed' AS char(5)),"},
      {variant(u"Ü text", systype::kNVarChar, 8000), u"CAST(N'Ü text' AS nvarchar(4000)),"},
      {variant(u"ü", systype::kNChar, 2), u"CAST(N'ü' AS nchar(1)),"},
      {variant(u"a$(b)", systype::kNVarChar, 20), u"CAST(CONVERT(nvarchar(max),N'a$')+N'(b)' AS nvarchar(10)),"},
      // Text that is not what its base type reads is not written bare.
      {variant(u"1;drop", systype::kInt), u"CAST(N'1;drop' AS nvarchar(4000)),"},
      {variant(u"0x12;x", systype::kVarBinary, 10), u"CAST(N'0x12;x' AS nvarchar(4000)),"},
      // A scale no time type has names no type the server knows.
      {variant(u"10:15:30", systype::kTime, 0, 0, 200), u"CAST(N'10:15:30' AS nvarchar(4000)),"},
  };
  for (const LiteralCase& c : cases)
    EXPECT_EQ(SqlLiteral(c.cell, context), c.expected) << wide::toUtf8(c.cell.valueText);
  MaterializedColumn null = variant(u"NULL", systype::kInt);
  null.isNull = true;
  EXPECT_EQ(SqlLiteral(null, context), u"NULL,");
}

TEST(SqlLiteral, CutToDeclaredLengthNeverSplitsADoubledApostrophe) {
  LiteralContext context;
  // Ten characters fit a varchar(10); doubling the apostrophe must not push
  // the last one out.
  EXPECT_EQ(SqlLiteral(cell(tc::kVarChar, u"it's fine!", u"varchar(10)"), context), u"'it''s fine!',");
  // Longer than declared: cut to the length, then escaped.
  EXPECT_EQ(SqlLiteral(cell(tc::kVarChar, u"abcdefghi'jk", u"varchar(10)"), context), u"'abcdefghi''',");
  // nvarchar lengths are bytes: nvarchar(3) is typed "(6)".
  EXPECT_EQ(SqlLiteral(cell(tc::kNVarChar, u"abcdefgh", u"nvarchar(6)"), context), u"N'abcdef',");
  context.allVariableAsMax = true;
  EXPECT_EQ(SqlLiteral(cell(tc::kNVarChar, u"abcdefgh", u"nvarchar(6)"), context), u"N'abcdefgh',");
}

TEST(SqlLiteral, SideFilePathOnlyDuringTheScriptExport) {
  LiteralContext context;
  context.sideFiles = false;
  EXPECT_EQ(SqlLiteral(cell(tc::kVarBinary, u"\\Blob_t\\1_blob", u"varbinary(-1)"), context), u"\\Blob_t\\1_blob,");
}

}  // namespace

// hierarchyid, geometry and geography values replay to their own bytes:
// NULL stays NULL, the empty root hierarchyid stays a value, and a long
// shape keeps every byte.
TEST(SqlLiteral, ClrValuesReplayToTheirBytes) {
  LiteralContext context;
  context.sideFiles = false;
  std::u16string longShape = u"0xE6100000010403";
  for (int i = 0; i < 9000; ++i) longShape += (i % 2) ? u"A7" : u"3C";
  struct Case {
    int type;
    std::u16string value;
    bool isNull;
  };
  const Case cases[] = {{tc::kHierarchyId, u"0x58", false},
                        {tc::kHierarchyId, u"", false},
                        {tc::kGeometry, u"", true},
                        {tc::kGeography, longShape, false},
                        {tc::kGeometry, longShape, false}};
  for (const Case& c : cases) {
    const MaterializedColumn in = cell(c.type, c.value.c_str(), u"", c.isNull);
    std::u16string literal = SqlLiteral(in, context);
    literal.pop_back();  // the comma after the value
    const std::u16string statement = u"insert into t values(" + literal + u")";
    tsqleval::Parser parser(statement, {});
    const auto rows = parser.rows();
    ASSERT_EQ(rows.size(), 1u) << parser.parseError;
    ASSERT_EQ(rows[0].size(), 1u);
    const tsqleval::Outcome& out = rows[0][0];
    ASSERT_TRUE(out.value.has_value()) << out.error;
    if (c.isNull) {
      EXPECT_EQ(out.value->kind, tsqleval::Value::Kind::Null);
      continue;
    }
    EXPECT_EQ(out.value->kind, tsqleval::Value::Kind::Typed);
    EXPECT_EQ(out.value->text, c.value.empty() ? u"0x" : c.value);
  }
}
