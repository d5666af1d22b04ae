// The ODBC data-access layer against a real driver and database: the SQLite
// ODBC driver on a file of the test's own folder.

#include <gtest/gtest.h>

#include "OdbcTestSupport.h"
#include "common/TypeClass.h"
#include "common/WideText.h"
#include "export/database/OdbcConnection.h"
#include "export/database/OdbcRecordset.h"
#include "export/database/RowValues.h"
#include "rows/CellSupport.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

class OdbcConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto found = odbctest::sqliteDriver();
    if (!found) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    driver = *found;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, std::string("odbc-") + info->name());
    connectionString = odbctest::sqliteConnectionString(driver, folder / "target.db");
  }

  std::vector<std::optional<std::u16string>> column(const std::u16string& query, bool binary = false) {
    return odbctest::column(connectionString, query, binary);
  }

  odbctest::Utf8CharacterSet utf8;
  std::u16string driver;
  fs::path folder;
  std::u16string connectionString;
  OdbcDataAccess access{5};
};

TEST_F(OdbcConnectionTest, OpensExecutesAndReportsAFailingStatement) {
  auto connection = access.createConnection();
  {
    const DbError opened = connection->open(connectionString, u"", u"");
    ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message);
  }
  EXPECT_FALSE(connection->execute(u"create table [t] ([a] integer)").failed());
  EXPECT_FALSE(connection->execute(u"insert into [t] values (7)").failed());

  const DbError error = connection->execute(u"create tabel nonsense");
  EXPECT_TRUE(error.failed());
  EXPECT_NE(error.message.find(u"syntax error"), std::u16string::npos) << wide::toUtf8(error.message);
  EXPECT_EQ(error.sqlState.size(), 5u);

  // The failure leaves the connection usable.
  EXPECT_FALSE(connection->execute(u"insert into [t] values (8)").failed());
  connection->close();
  EXPECT_EQ(column(u"select a from t order by a"), (std::vector<std::optional<std::u16string>>{u"7", u"8"}));
  // Closed, it refuses work instead of crashing.
  EXPECT_TRUE(connection->execute(u"select 1").failed());
}

TEST_F(OdbcConnectionTest, PreparedInsertsKeepStringsBytesAndDefaults) {
  auto connection = access.createConnection();
  {
    const DbError opened = connection->open(connectionString, u"", u"");
    ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message);
  }
  // SQLite has no escape for "]" inside brackets, and its driver counts
  // parameter markers without knowing brackets (an odd "'" in a name hides
  // the markers after it); such names are checked on the statement text
  // (OdbcRecordsetText).
  ASSERT_FALSE(connection
                   ->execute(u"create table [we ird 表] ([id] integer primary key, [na me 名] text, [data] blob, "
                             u"[note] text default 'dflt')")
                   .failed());
  auto rows = connection->createRecordset();
  ASSERT_FALSE(rows->open(u"we ird 表").failed());
  const std::vector<std::u16string> fields = {u"id", u"na me 名", u"data", u"note"};
  const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x27, 0x5D, 0x00, 0x80, 0x7F};
  const std::u16string long_(10000, u'x');
  struct Row {
    std::vector<DbValue> values;
  };
  const std::vector<Row> input = {
      {{DbValue::ofText(u"1"), DbValue::ofText(u"O'Brien ] 王小明 😀"), DbValue::ofBytes(bytes), DbValue::empty()}},
      {{DbValue::ofText(u"2"), DbValue::ofText(u""), DbValue::ofBytes({}), DbValue::ofText(u"given")}},
      {{DbValue::ofText(u"3"), DbValue::ofText(long_), DbValue::empty(), DbValue::empty()}},
      {{DbValue::ofText(u"4"), DbValue::empty(), DbValue::empty(), DbValue::empty()}},
  };
  for (const Row& row : input) {
    const DbError added = rows->addNew(fields, row.values);
    EXPECT_FALSE(added.failed()) << wide::toUtf8(added.message);
  }
  rows->close();
  connection->close();

  using Column = std::vector<std::optional<std::u16string>>;
  EXPECT_EQ(column(u"select [na me 名] from [we ird 表] order by id"),
            (Column{u"O'Brien ] 王小明 😀", u"", long_, std::nullopt}));
  // An empty value leaves the column to its default.
  EXPECT_EQ(column(u"select note from [we ird 表] order by id"), (Column{u"dflt", u"given", u"dflt", u"dflt"}));
  const auto data = column(u"select data from [we ird 表] where id = 1", true);
  ASSERT_EQ(data.size(), 1u);
  ASSERT_TRUE(data[0]);
  ASSERT_EQ(data[0]->size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ((*data[0])[i], bytes[i]) << i;
}

// Each sql_variant parameter is cast to its base type in the statement the
// driver receives, and a row whose base types differ from the row before
// gets its own statement. SQLite takes every T-SQL type name in CAST (any
// words with up to two numbers) but converts by its own affinity rules, so
// what was sent is read from the driver's trace; what SQLite stored is
// checked where its cast keeps the value (integers, reals, text).
TEST_F(OdbcConnectionTest, VariantParametersCarryTheirBaseTypeRowByRow) {
  const fs::path trace = folder / "trace.txt";
  const std::u16string traced = odbctest::withTrace(connectionString, trace);
  auto connection = access.createConnection();
  {
    const DbError opened = connection->open(traced, u"", u"");
    ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message);
  }
  // A column without a declared type keeps each value as the cast made it.
  ASSERT_FALSE(connection->execute(u"create table [va 表] ([id] integer primary key, [v al] , [note])").failed());
  auto rows = connection->createRecordset();
  ASSERT_FALSE(rows->open(u"va 表").failed());
  const std::vector<std::u16string> fields = {u"id", u"v al", u"note"};
  auto id = [](const char16_t* n) { return DbValue::ofText(n); };
  const std::vector<std::vector<DbValue>> input = {
      {id(u"1"), DbValue::ofText(u"42").castTo(u"int"), DbValue::ofText(u"n1")},
      {id(u"2"), DbValue::ofText(u"12.50").castTo(u"decimal(10,2)"), DbValue::ofText(u"n2")},
      {id(u"3"), DbValue::ofText(u"-7").castTo(u"int"), DbValue::ofText(u"n3")},
      {id(u"4"), DbValue::empty(), DbValue::ofText(u"n4")},
      {id(u"5"), DbValue::ofText(u"Ü text").castTo(u"nvarchar(20)"), DbValue::ofText(u"n5")},
      {id(u"6"), DbValue::ofBytes({0x01, 0x02}).castTo(u"varbinary(8000)"), DbValue::ofText(u"n6")},
      {id(u"7"), DbValue::ofText(u"8"), DbValue::ofText(u"n7")},
  };
  for (const auto& values : input) {
    const DbError added = rows->addNew(fields, values);
    EXPECT_FALSE(added.failed()) << wide::toUtf8(added.message);
  }
  rows->close();
  connection->close();

  using odbctest::TracedStatement;
  const std::string head = "INSERT INTO [va 表] ([id], [v al], [note]) VALUES (?, ";
  const std::vector<TracedStatement> expected = {
      {head + "CAST(? AS int), ?)", {"'1'", "'42'", "'n1'"}},
      {head + "CAST(? AS decimal(10,2)), ?)", {"'2'", "'12.50'", "'n2'"}},
      {head + "CAST(? AS int), ?)", {"'3'", "'-7'", "'n3'"}},
      {"INSERT INTO [va 表] ([id], [note]) VALUES (?, ?)", {"'4'", "'n4'"}},
      {head + "CAST(? AS nvarchar(20)), ?)", {"'5'", "'Ü text'", "'n5'"}},
      {head + "CAST(? AS varbinary(8000)), ?)", {"'6'", "[BLOB]'", "'n6'"}},
      {head + "?, ?)", {"'7'", "'8'", "'n7'"}},
  };
  EXPECT_EQ(odbctest::tracedStatements(trace, "INSERT"), expected);

  using Column = std::vector<std::optional<std::u16string>>;
  EXPECT_EQ(column(u"select typeof([v al]) || ':' || [v al] from [va 表] where id <> 6 order by id"),
            (Column{u"integer:42", u"real:12.5", u"integer:-7", std::nullopt, u"text:Ü text", u"text:8"}));
}

TEST_F(OdbcConnectionTest, IntegrityViolationDiscardsOnlyThatRow) {
  auto connection = access.createConnection();
  {
    const DbError opened = connection->open(connectionString, u"", u"");
    ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message);
  }
  ASSERT_FALSE(connection->execute(u"create table [k] ([id] integer primary key, [v] text)").failed());
  auto rows = connection->createRecordset();
  ASSERT_FALSE(rows->open(u"k").failed());
  const std::vector<std::u16string> fields = {u"id", u"v"};
  EXPECT_FALSE(rows->addNew(fields, {DbValue::ofText(u"1"), DbValue::ofText(u"first")}).failed());
  const DbError duplicate = rows->addNew(fields, {DbValue::ofText(u"1"), DbValue::ofText(u"again")});
  ASSERT_TRUE(duplicate.failed());
  // The SQLite driver files constraint errors under HY000 (SQL Server's
  // drivers use 23000, see DbErrorTest); the driver's own text comes through.
  EXPECT_NE(duplicate.message.find(u"UNIQUE constraint failed"), std::u16string::npos)
      << wide::toUtf8(duplicate.message);
  rows->cancelUpdate();
  EXPECT_FALSE(rows->addNew(fields, {DbValue::ofText(u"2"), DbValue::ofText(u"second")}).failed());
  rows->close();
  connection->close();
  EXPECT_EQ(column(u"select v from k order by id"), (std::vector<std::optional<std::u16string>>{u"first", u"second"}));
}

TEST_F(OdbcConnectionTest, RecordsetOnAMissingTableFailsToOpenAndEveryRowFails) {
  auto connection = access.createConnection();
  {
    const DbError opened = connection->open(connectionString, u"", u"");
    ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message);
  }
  auto rows = connection->createRecordset();
  EXPECT_TRUE(rows->open(u"missing").failed());
  EXPECT_TRUE(rows->addNew({u"a"}, {DbValue::ofText(u"1")}).failed());
}

TEST_F(OdbcConnectionTest, DriverThatIsNotInstalledIsProviderNotFound) {
  auto connection = access.createConnection();
  const std::u16string password = u"s3cr}et;pw";
  const DbError error = connection->open(
      odbcAttribute(u"Driver", u"No Such Driver 99") + odbcAttribute(u"Server", u"srv"), u"sa", password);
  ASSERT_TRUE(error.failed());
  EXPECT_EQ(error.code, DbErrorCode::ProviderNotFound)
      << wide::toUtf8(error.sqlState) << " " << wide::toUtf8(error.message);
  EXPECT_EQ(error.message.find(u"s3cr"), std::u16string::npos);
  EXPECT_FALSE(error.message.empty());
}

TEST(OdbcRecordsetText, InsertTextBracketsEveryName) {
  EXPECT_EQ(OdbcRecordset::insertText(u"t]x", {u"a", u"b]c"}), u"INSERT INTO [t]]x] ([a], [b]]c]) VALUES (?, ?)");
  EXPECT_EQ(OdbcRecordset::insertText(u"t", {}), u"INSERT INTO [t] DEFAULT VALUES");
}

// The statement of a row of sql_variant cells: each marker is cast to its
// value's base type, from the row's materialised cells to the text.
TEST(OdbcRecordsetText, VariantMarkersAreCastToTheirBaseTypes) {
  auto variant = [](std::u16string text, std::optional<SqlVariantBase> base) {
    ColumnDefinition d;
    d.typeIndex = tc::kSqlVariant;
    d.typeText = u"sql_variant(8016)";
    d.isNullable = 1;
    MaterializedColumn c = cells::of(d, std::move(text));
    c.variantBase = base;
    return c;
  };
  ColumnDefinition idColumn;
  idColumn.typeIndex = tc::kInt;
  idColumn.typeText = u"int(4)";
  MaterializedColumn id = cells::of(idColumn, u"7");
  MaterializedColumn nullVariant = variant(u"NULL", SqlVariantBase{systype::kInt, 0, 0, 0});
  nullVariant.isNull = true;
  MaterializedRow row;
  row.columns = {id,
                 variant(u"42", SqlVariantBase{systype::kInt, 0, 0, 0}),
                 variant(u"12.50", SqlVariantBase{systype::kDecimal, 0, 10, 2}),
                 variant(u"2024-03-01 10:15:00.123", SqlVariantBase{systype::kDateTime, 0, 0, 0}),
                 variant(u"Ü text", SqlVariantBase{systype::kNVarChar, 40, 0, 0}),
                 variant(u"0x0102", SqlVariantBase{systype::kVarBinary, 8000, 0, 0}),
                 variant(u"2024-03-01 10:15:30.123", SqlVariantBase{systype::kDateTime2, 0, 0, 3}),
                 nullVariant,
                 variant(u"plain", std::nullopt)};
  const FieldList fields{{u"Id", u"V int", u"V]dec", u"V 日期", u"V text", u"V bin", u"V dt2", u"V null", u"V plain"},
                         {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  const std::vector<DbValue> values = BuildRowValues(row, fields, RowValueContext{});
  EXPECT_EQ(OdbcRecordset::statementFor(u"Odd [table]", fields.names, values),
            u"INSERT INTO [Odd [table]]] ([Id], [V int], [V]]dec], [V 日期], [V text], [V bin], [V dt2], [V plain]) "
            u"VALUES (?, CAST(? AS int), CAST(? AS decimal(10,2)), CAST(? AS datetime), CAST(? AS nvarchar(20)), "
            u"CAST(? AS varbinary(8000)), CAST(? AS datetime2(3)), ?)");
  // The values bound to the markers: the binary one as bytes.
  EXPECT_EQ(values[3].text, u"2024-03-01T10:15:00.123");
  EXPECT_EQ(values[5], DbValue::ofBytes({0x01, 0x02}).castTo(u"varbinary(8000)"));
}

}  // namespace
