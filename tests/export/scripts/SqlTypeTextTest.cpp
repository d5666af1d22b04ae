// SQL type texts of both flavours and the CREATE TABLE text.

#include <gtest/gtest.h>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/scripts/CreateTableText.h"
#include "export/scripts/SqlTypeText.h"

namespace {

ColumnDefinition column(int typeIndex, const char16_t* typeText = u"", std::uint8_t precision = 0,
                        std::uint8_t scale = 0) {
  ColumnDefinition c;
  c.typeIndex = typeIndex;
  c.typeText = typeText;
  c.precision = precision;
  c.scale = scale;
  return c;
}

struct TypeCase {
  ColumnDefinition column;
  bool legacy;
  bool allMax;
  bool sparse;
  const char16_t* script;
  const char16_t* database;
};

TEST(SqlTypeText, TypeTextsOfEveryRule) {
  const TypeCase cases[] = {
      {column(tc::kVarChar, u"varchar(-1)"), false, false, false, u"varchar(max)", u"varchar(max)"},
      {column(tc::kVarChar, u"varchar(-1)"), true, false, false, u"varchar(4000)", u"varchar(4000)"},
      {column(tc::kVarChar, u"varchar(9000)"), false, false, false, u"varchar(8000)", u"varchar(8000)"},
      {column(tc::kVarChar, u"varchar(30)"), false, true, false, u"varchar(max)", u"varchar(max)"},
      {column(tc::kNVarChar, u"nvarchar(8000)"), false, false, false, u"nvarchar(4000)", u"nvarchar(4000)"},
      {column(tc::kNVarChar, u"nvarchar(100)"), false, false, false, u"nvarchar(50)", u"nvarchar(50)"},
      {column(tc::kNChar, u"nchar(20)"), false, false, false, u"nchar(10)", u"nchar(10)"},
      {column(tc::kChar, u"char"), false, false, false, u"char(8000)", u"char(8000)"},
      {column(tc::kVarBinary, u"varbinary(-1)"), false, false, true, u"varbinary(max)", u"varbinary(max)"},
      {column(tc::kVarBinary, u"varbinary(-1)"), true, false, true, u"varbinary(4000)  SPARSE",
       u"varbinary(4000)  SPARSE"},
      {column(tc::kInt), false, false, true, u"int  SPARSE", u"int  SPARSE"},
      {column(tc::kText), false, false, true, u"text", u"text"},
      {column(tc::kNText), false, false, true, u"ntext", u"ntext"},
      {column(tc::kDecimal, u"", 0, 0), false, false, false, u"char(45)", u"char(45)"},
      {column(tc::kDecimal, u"", 39, 2), false, false, false, u"char(45)", u"char(45)"},
      {column(tc::kNumeric, u"", 10, 19), false, false, false, u"char(45)", u"char(45)"},
      {column(tc::kDecimal, u"", 12, 2), false, false, false, u"decimal(12, 2)", u"decimal(12, 2)"},
      {column(tc::kDateTime2, u"", 0, 7), false, false, false, u"DateTime2(7)", u"DateTime2(7)"},
      {column(tc::kTimestamp), false, false, false, u"char(22)", u"varbinary(20)"},
      {column(tc::kBigInt), false, false, false, u"BigInt", u"BigInt"},
      {column(12), false, false, false, u"text", u"text"},
  };
  for (const TypeCase& c : cases) {
    CKelvraTarnwellProjApp app;
    app.LegacyLayout = c.legacy;
    app.exportOptions.allVariableAsMax = c.allMax;
    ColumnDefinition col = c.column;
    col.isSparse = c.sparse;
    EXPECT_EQ(SqlTypeText(col, SqlFlavour::Script, app), c.script) << wide::toUtf8(col.typeText);
    EXPECT_EQ(SqlTypeText(col, SqlFlavour::Database, app), c.database) << wide::toUtf8(col.typeText);
  }
}

TEST(SqlTypeText, CollateClauseOnlyForAKnownOtherCollation) {
  CKelvraTarnwellProjApp app;
  app.collationMap[53256] = {u"Latin1_General_CI_AS", 1252};
  app.collationKnown = true;
  app.collationId = 872468488;
  ColumnDefinition c = column(tc::kVarChar, u"varchar(10)");
  c.collationId = 53256;
  EXPECT_EQ(SqlTypeText(c, SqlFlavour::Script, app), u"varchar(10)");
  app.exportOptions.addCollateClauses = true;
  EXPECT_EQ(SqlTypeText(c, SqlFlavour::Script, app), u"varchar(10) collate Latin1_General_CI_AS");
  c.collationId = 872468488;  // the database default
  EXPECT_EQ(SqlTypeText(c, SqlFlavour::Script, app), u"varchar(10)");
  c.collationId = 12345;  // not in the map
  EXPECT_EQ(SqlTypeText(c, SqlFlavour::Script, app), u"varchar(10)");
}

// Applications, views, procedures, computed columns and constraints name
// the column by its stored name: it is kept, blanks, dots, hyphens and
// brackets included. Only control characters go: a line break inside a name
// would put part of it on a line sqlcmd may read as its own command.
TEST(CleanColumnName, KeepsTheStoredName) {
  EXPECT_EQ(CleanColumnName(u"Order Date"), u"Order Date");
  EXPECT_EQ(CleanColumnName(u"Record No"), u"Record No");
  EXPECT_EQ(CleanColumnName(u"a.b!c[d]e`f-g"), u"a.b!c[d]e`f-g");
  EXPECT_EQ(CleanColumnName(u"two\r\nGO\x01lines"), u"twoGOlines");
  EXPECT_EQ(CleanColumnName(u" - -"), u" - -");
  EXPECT_EQ(CleanColumnName(u"\r\n"), u"");
}

ColumnDefinition named(const char16_t* name, int typeIndex, const char16_t* typeText = u"") {
  ColumnDefinition c = column(typeIndex, typeText);
  c.name = name;
  return c;
}

TEST(BuildCreateTableText, IdentityAndComputedColumnsExactText) {
  CKelvraTarnwellProjApp app;
  ColumnDefinition id = named(u"Id", tc::kInt);
  id.isPrimaryKey = 1;
  id.isNullable = 0;
  id.identityText = u"identity(1,1)";
  ColumnDefinition name = named(u"Name", tc::kNVarChar, u"nvarchar(100)");
  ColumnDefinition total = named(u"Total", tc::kInt);
  total.physicalOrdinal = -99;
  total.valueText = u"([Id]*(2))";
  ColumnDefinition lost = named(u"Lost", tc::kInt);
  lost.physicalOrdinal = -99;  // a computed column whose expression is lost
  ColumnDefinition guid = named(u"Row Guid", tc::kUniqueIdentifier);
  guid.isRowGuid = 1;
  guid.isNullable = 0;
  std::vector<ColumnDefinition> columns{id, name, total, lost, guid};
  std::vector<std::u16string> names;
  const std::u16string text = BuildCreateTableText(u"Orders", columns, SqlFlavour::Script, app, &names);
  EXPECT_EQ(text,
            u"Create TABLE  [Orders]([Id] int identity(1,1)  not null ,[Name] nvarchar(50),[Total] AS ([Id]*(2)),"
            u"[Row Guid] uniqueidentifier ROWGUIDCOL   not null )\r\n GO\r\nSET IDENTITY_INSERT [Orders] ON");
  EXPECT_TRUE(app.identityColumnSeen);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Id", u"Name", u"Total", u"", u"Row Guid"}));
  // The live database never switches IDENTITY_INSERT in the text.
  std::vector<ColumnDefinition> again{id, name};
  EXPECT_EQ(BuildCreateTableText(u"Orders", again, SqlFlavour::Database, app),
            u"Create TABLE  [Orders]([Id] int identity(1,1)  not null ,[Name] nvarchar(50))");
}

TEST(BuildCreateTableText, BracketInTableNameIsEscaped) {
  CKelvraTarnwellProjApp app;
  std::vector<ColumnDefinition> columns{named(u"a", tc::kInt)};
  columns[0].identityText = u"identity(5,2)";
  EXPECT_EQ(BuildCreateTableText(u"x];drop table y;--", columns, SqlFlavour::Script, app),
            u"Create TABLE  [x]];drop table y;--]([a] int identity(5,2))\r\n GO\r\n"
            u"SET IDENTITY_INSERT [x]];drop table y;--] ON");
}

TEST(BuildCreateTableText, DuplicateAndEmptyNamesOthersKeptAsStored) {
  CKelvraTarnwellProjApp app;
  std::vector<ColumnDefinition> columns{
      named(u"a", tc::kInt),         named(u"a", tc::kInt),     named(u"", tc::kInt), named(u"Record No", tc::kInt),
      named(u"x]y.z-[w]", tc::kInt), named(u"b\r\n", tc::kInt), named(u"b", tc::kInt)};
  std::vector<std::u16string> names;
  EXPECT_EQ(BuildCreateTableText(u"t", columns, SqlFlavour::Script, app, &names),
            u"Create TABLE  [t]([a] int,[a_] int,[Repaircln2] int,[Record No] int,[x]]y.z-[w]]] int,[b] int,[b_] int)");
  EXPECT_EQ(columns[1].name, u"a_");  // the list keeps the suffix
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"a_", u"Repaircln2", u"Record No", u"x]y.z-[w]", u"b", u"b_"}));
}

TEST(BuildCreateTableText, LegacyLayoutKeepsIdentityOnlyOnNullableColumns) {
  CKelvraTarnwellProjApp app;
  app.LegacyLayout = 1;
  ColumnDefinition notNull = named(u"a", tc::kInt);
  notNull.isNullable = 0;
  notNull.identityText = u"identity(1,1)";
  std::vector<ColumnDefinition> columns{notNull};
  EXPECT_EQ(BuildCreateTableText(u"t", columns, SqlFlavour::Script, app), u"Create TABLE  [t]([a] int)");
  EXPECT_FALSE(app.identityColumnSeen);
  ColumnDefinition nullable = named(u"a", tc::kInt);
  nullable.identityText = u"identity(1,1)";
  std::vector<ColumnDefinition> second{nullable};
  EXPECT_EQ(BuildCreateTableText(u"t", second, SqlFlavour::Database, app), u"Create TABLE  [t]([a] int identity(1,1))");
  EXPECT_TRUE(app.identityColumnSeen);
}

TEST(BuildCreateTableText, OnlyAnEmptyComputedColumnGivesNoText) {
  CKelvraTarnwellProjApp app;
  ColumnDefinition lost = named(u"Lost", tc::kInt);
  lost.physicalOrdinal = -99;
  std::vector<ColumnDefinition> columns{lost};
  EXPECT_EQ(BuildCreateTableText(u"t", columns, SqlFlavour::Script, app), u"");
}

}  // namespace
