// The ODBC data-access layer against a real driver and database: the SQLite
// ODBC driver on a file of the test's own folder.

#include "export/database/OdbcConnection.h"

#include <gtest/gtest.h>

#include "OdbcTestSupport.h"
#include "common/WideText.h"
#include "export/database/OdbcRecordset.h"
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

  std::u16string driver;
  fs::path folder;
  std::u16string connectionString;
  OdbcDataAccess access{5};
};

TEST_F(OdbcConnectionTest, OpensExecutesAndReportsAFailingStatement) {
  auto connection = access.createConnection();
  { const DbError opened = connection->open(connectionString, u"", u""); ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message); }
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
  { const DbError opened = connection->open(connectionString, u"", u""); ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message); }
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

TEST_F(OdbcConnectionTest, IntegrityViolationDiscardsOnlyThatRow) {
  auto connection = access.createConnection();
  { const DbError opened = connection->open(connectionString, u"", u""); ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message); }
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
  { const DbError opened = connection->open(connectionString, u"", u""); ASSERT_FALSE(opened.failed()) << wide::toUtf8(opened.message); }
  auto rows = connection->createRecordset();
  EXPECT_TRUE(rows->open(u"missing").failed());
  EXPECT_TRUE(rows->addNew({u"a"}, {DbValue::ofText(u"1")}).failed());
}

TEST_F(OdbcConnectionTest, DriverThatIsNotInstalledIsProviderNotFound) {
  auto connection = access.createConnection();
  const std::u16string password = u"s3cr}et;pw";
  const DbError error =
      connection->open(odbcAttribute(u"Driver", u"No Such Driver 99") + odbcAttribute(u"Server", u"srv"), u"sa", password);
  ASSERT_TRUE(error.failed());
  EXPECT_EQ(error.code, DbErrorCode::ProviderNotFound) << wide::toUtf8(error.sqlState) << " " << wide::toUtf8(error.message);
  EXPECT_EQ(error.message.find(u"s3cr"), std::u16string::npos);
  EXPECT_FALSE(error.message.empty());
}

TEST(OdbcRecordsetText, InsertTextBracketsEveryName) {
  EXPECT_EQ(OdbcRecordset::insertText(u"t]x", {u"a", u"b]c"}), u"INSERT INTO [t]]x] ([a], [b]]c]) VALUES (?, ?)");
  EXPECT_EQ(OdbcRecordset::insertText(u"t", {}), u"INSERT INTO [t] DEFAULT VALUES");
}

}  // namespace
