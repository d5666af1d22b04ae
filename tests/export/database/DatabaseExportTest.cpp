// The live export end to end over writer-made databases, against a recording
// data-access layer: every connection, statement, recordset call and value,
// every output line and box, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "OdbcTestSupport.h"
#include "RecordingDataAccess.h"
#include "catalog/CatalogBuilder.h"
#include "catalog/ModuleTexts.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "export/database/DatabaseExport.h"
#include "export/database/OdbcRecordset.h"
#include "export/scripts/ObjectListSelection.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;
using Call = RecordingDataAccess::Call;

const std::u16string kPassword = u"Pw-s3cr3t!";

ColumnDescription col(std::u16string name, std::uint8_t type, std::int16_t length = 0, bool nullable = true) {
  ColumnDescription c;
  c.name = std::move(name);
  c.type = type;
  c.maxLength = length;
  c.nullable = nullable;
  return c;
}
SqlValue v(std::u16string text) { return SqlValue::of(std::move(text)); }

TableDescription orders() {
  TableDescription t;
  t.name = u"Orders";
  ColumnDescription id = col(u"Id", xtype::kInt, 0, false);
  id.identity = std::make_pair(1, 1);
  ColumnDescription total = col(u"Total", xtype::kInt);
  total.computedText = u"([Id]*(2))";
  ColumnDescription status = col(u"Status", xtype::kTinyInt, 0, false);
  status.defaultText = u"((0))";
  t.columns = {id, col(u"Customer Name", xtype::kNVarChar, 40), status, total};
  t.indexes = {{u"PK_Orders", {u"Id"}, true, true, true, false}};
  t.rows = {{v(u"1"), v(u"  O'Brien "), v(u"1"), v(u"")},
            {v(u"2"), v(u"王小明"), v(u"0"), v(u"")},
            {v(u"3"), SqlValue::null(), v(u"2"), v(u"")}};
  return t;
}

TableDescription lines() {
  TableDescription t;
  t.name = u"Lines";
  t.columns = {col(u"OrderId", xtype::kInt, 0, false), col(u"Note", xtype::kVarChar, 30)};
  t.foreignKeys = {{u"FK_Lines_Orders", {u"OrderId"}, u"Orders", {u"Id"}}};
  t.rows = {{v(u"1"), v(u"NULL")}, {v(u"1"), SqlValue::null()}};
  return t;
}

// One column per type class the value rules tell apart.
TableDescription kinds() {
  TableDescription t;
  t.name = u"Kinds";
  ColumnDescription dec = col(u"Dec", xtype::kDecimal);
  dec.precision = 10;
  dec.scale = 2;
  t.columns = {col(u"Bin", xtype::kVarBinary, 10), col(u"Flag", xtype::kBit), col(u"Guid", xtype::kUniqueIdentifier),
               col(u"When", xtype::kDateTime),     col(u"Day", xtype::kDate), col(u"Dec", xtype::kDecimal),
               col(u"Big", xtype::kBigInt),        col(u"NInt", xtype::kInt), col(u"Fixed", xtype::kChar, 5)};
  t.columns[5] = dec;
  t.rows = {{v(u"0x0A00FF"), v(u"1"), v(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"), v(u"2024-03-01 10:15:00.123"),
             v(u"2024-03-01"), v(u"12.50"), v(u"9007199254740993"), SqlValue::null(), v(u"ab")}};
  return t;
}

DatabaseDescription shop() {
  DatabaseDescription d;
  d.tables = {orders(), lines(), kinds()};
  // vFirst selects from vSecond, which the tree lists after it (views show
  // in reverse catalog order): it fails once and is created on the retry
  // pass.
  d.modules = {{u"vSecond", ModuleKind::kView, u"CREATE VIEW vSecond AS SELECT Id FROM Orders", u""},
               {u"vFirst", ModuleKind::kView, u"CREATE VIEW vFirst AS SELECT * FROM vSecond", u""},
               {u"pBroken", ModuleKind::kProcedure, u"CREATE PROCEDURE pBroken AS SELEC 1", u""}};
  return d;
}

// A server that knows which modules exist: a view that selects from a view
// not created yet fails, a statement with a syntax error fails.
DbError serverAnswer(const Call& call, std::vector<std::u16string>& created) {
  if (call.what != "execute") return DbError::ok();
  const std::u16string& text = call.text;
  if (text.find(u"SELEC 1") != std::u16string::npos)
    return DbError::of(DbErrorCode::CommandText, u"Incorrect syntax near 'SELEC'.", u"42000");
  if (text.find(u"FROM vSecond") != std::u16string::npos &&
      std::find(created.begin(), created.end(), u"vSecond") == created.end())
    return DbError::of(DbErrorCode::CommandText, u"Invalid object name 'vSecond'.", u"42S02");
  if (text.rfind(u"CREATE VIEW vSecond", 0) == 0) created.push_back(u"vSecond");
  return DbError::ok();
}

class StoppingUi : public RecordingUiPort {
 public:
  explicit StoppingUi(CKelvraTarnwellProjApp* app) : RecordingUiPort(app), app_(app) {}
  void statusText(const std::u16string& text) override {
    RecordingUiPort::statusText(text);
    if (armed && text.find(u" inserted") != std::u16string::npos) {
      app_->stopRequested = 1;
      armed = false;
    }
  }
  bool armed = false;

 private:
  CKelvraTarnwellProjApp* app_;
};

struct Exported {
  CKelvraTarnwellProjApp app;
  StoppingUi ui{&app};
  RecordingDataAccess access;
  // Where the export goes instead of the recording, when set.
  DataAccess* target = nullptr;
  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;
  fs::path folder;
  std::vector<std::u16string> created;
  bool result = false;

  void run(const DatabaseDescription& d, const std::string& tag,
           const std::function<void(ObjectListSelection&)>& pick = {},
           const std::function<void(CKelvraTarnwellProjApp&)>& settings = {}) {
    DatabaseBuilder builder(d);
    file = openDatabaseFile(std::make_unique<MemoryByteSource>(builder.build().bytes()), u"/mem/shop.mdf", ui, app, 0);
    ASSERT_TRUE(file && file->opened);
    catalog = buildCatalog(*file, app, ui);
    readModuleTexts(*file, *catalog, app, ui);
    folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, tag);
    app.openLogFile(pathText(folder));
    app.dataFilePath = u"/mem/shop.mdf";
    ExportOptions& o = app.exportOptions;
    o.exportMode = 1;
    o.serverName = u"db1";
    o.databaseName = u"Shop]; DROP DATABASE master --";
    o.provider = u"SQLNCLI";
    o.authMode = 2;
    o.userName = u"sa";
    o.password = kPassword;
    o.dataMode = 1;
    if (settings) settings(app);
    if (!access.answer) access.answer = [this](const Call& c) { return serverAnswer(c, created); };
    ObjectListSelection selection(*catalog);
    if (pick)
      pick(selection);
    else
      for (TreeGroup g : kExportGroupOrder)
        if (g != TreeGroup::SystemTables) selection.checkGroup(g);
    DatabaseExportJob job{app,
                          ui,
                          file.get(),
                          catalog.get(),
                          selection,
                          target != nullptr ? *target : access,
                          ProviderDrivers::defaults(access.drivers),
                          false,
                          u"2024-03-05"};
    ui.clear();
    result = DatabaseExport(job).run();
    app.logFile.close();
  }

  std::u16string logText() const {
    const fs::path log = pathOf(app.logFilePath);
    const auto bytes = testfiles::readAll(log);
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return text;
  }
  std::vector<std::u16string> rows() const { return ui.outputRows(); }
  std::vector<std::u16string> executed() const {
    std::vector<std::u16string> out;
    for (const Call& c : access.callsOf("execute")) out.push_back(c.text);
    return out;
  }
  bool hasRow(const std::u16string& text) const {
    const auto r = rows();
    return std::find(r.begin(), r.end(), text) != r.end();
  }
  std::ptrdiff_t rowIndex(const std::u16string& text) const {
    const auto r = rows();
    return std::find(r.begin(), r.end(), text) - r.begin();
  }
};

std::ptrdiff_t indexOf(const std::vector<std::u16string>& list, const std::u16string& prefix) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].rfind(prefix, 0) == 0) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

TEST(DatabaseExport, StatementAndCallSequence) {
  Exported e;
  e.run(shop(), "db-export-sequence");
  ASSERT_TRUE(e.result);
  const auto calls = e.access.calls();
  ASSERT_GE(calls.size(), 3u);
  // Database creation at server level with the login; the name cannot end
  // the brackets.
  EXPECT_EQ(calls[0].what, "open");
  EXPECT_EQ(calls[0].text, u"Driver={FreeTDS};Server={db1};TDS_Version={7.4};");
  EXPECT_EQ(calls[0].user, u"sa");
  EXPECT_EQ(calls[0].password, kPassword);
  EXPECT_EQ(calls[1].text, u"create database [Shop]]; DROP DATABASE master --]");
  EXPECT_EQ(calls[2].what, "close");

  const auto executed = e.executed();
  // Every table: CREATE TABLE in the database flavour, then its constraints.
  const auto createOrders = indexOf(executed, u"Create TABLE  [Orders](");
  ASSERT_GE(createOrders, 0);
  EXPECT_EQ(executed[static_cast<std::size_t>(createOrders)],
            u"Create TABLE  [Orders]([Id] int identity(1,1)  not null ,[Customer Name] nvarchar(40),"
            u"[Status] tinyint  not null ,[Total] AS ([Id]*(2)))");
  EXPECT_EQ(executed[static_cast<std::size_t>(createOrders) + 1],
            u"Alter Table [Orders] add default ((0)) for [Status]");
  EXPECT_EQ(executed[static_cast<std::size_t>(createOrders) + 2],
            u"Alter Table [Orders] add constraint [PK_Orders] Primary key([Id])");
  EXPECT_EQ(executed[static_cast<std::size_t>(createOrders) + 3], u"SET IDENTITY_INSERT [Orders] ON");
  EXPECT_GE(indexOf(executed, u"Create TABLE  [Lines]("), 0);
  EXPECT_GE(indexOf(executed, u"Create TABLE  [Kinds]("), 0);
  // Foreign keys after every table, then the modules.
  const auto fk = indexOf(executed, u"alter table [Lines] add constraint [FK_Lines_Orders] foreign key([OrderId])");
  ASSERT_GE(fk, 0);
  EXPECT_GT(fk, indexOf(executed, u"Create TABLE  [Kinds]("));

  // Connection strings by use: table creation and rows name the database.
  for (const Call& c : e.access.callsOf("open")) {
    EXPECT_EQ(c.user, u"sa");
    EXPECT_EQ(c.text.find(u"Trusted_Connection"), std::u16string::npos);
  }
  EXPECT_EQ(e.access.callsOf("open")[1].text,
            u"Driver={FreeTDS};Server={db1};Database={Shop]; DROP DATABASE master --};TDS_Version={7.4};");

  // The rows of Orders: computed column left out, identity values kept.
  std::vector<Call> added;
  for (const Call& c : e.access.callsOf("rs.addNew"))
    if (c.fields.size() == 3 && c.fields[0] == u"Id") added.push_back(c);
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].fields, (std::vector<std::u16string>{u"Id", u"Customer Name", u"Status"}));
  EXPECT_EQ(added[0].values,
            (std::vector<DbValue>{DbValue::ofText(u"1"), DbValue::ofText(u"  O'Brien "), DbValue::ofText(u"1")}));
  EXPECT_EQ(added[1].values[1], DbValue::ofText(u"王小明"));
  EXPECT_TRUE(added[2].values[1].isEmpty());  // a nullable null is left to the server

  // Modules: first pass, then the retry of the view that came too early.
  const auto out = e.rows();
  const auto firstTry = e.rowIndex(u"Creating  VIEW having value = \" CREATE VIEW vFirst AS SELECT * FROM vSecond\". ");
  ASSERT_LT(static_cast<std::size_t>(firstTry), out.size());
  EXPECT_EQ(out[static_cast<std::size_t>(firstTry) + 1], u"VIEW Failed.");
  EXPECT_EQ(out[static_cast<std::size_t>(firstTry) + 2],
            u"Creating  VIEW having value = \" CREATE VIEW vSecond AS SELECT Id FROM Orders\". ");
  EXPECT_EQ(out[static_cast<std::size_t>(firstTry) + 3], u"VIEW created.");
  std::vector<std::u16string> moduleLines(out.begin() + firstTry, out.end());
  const std::vector<std::u16string> expectedTail = {
      u"Creating  VIEW having value = \" CREATE VIEW vFirst AS SELECT * FROM vSecond\". ",
      u"VIEW Failed.",
      u"Creating  VIEW having value = \" CREATE VIEW vSecond AS SELECT Id FROM Orders\". ",
      u"VIEW created.",
      // The default constraint of Orders is listed under "Default".
      u"Creating  DEFAULT having value = \" ((0))\". ",
      u"DEFAULT created.",
      u"Creating  STORED PROCEDURE having value = \" CREATE PROCEDURE pBroken AS SELEC 1\". ",
      u"STORED PROCEDURE Failed.",
      // Retry pass 1: the view now works, the procedure still fails.
      u"Creating  VIEW having value = \" CREATE VIEW vFirst AS SELECT * FROM vSecond\". ",
      u"VIEW created.",
      u"Creating  STORED PROCEDURE having value = \" CREATE PROCEDURE pBroken AS SELEC 1\". ",
      u"STORED PROCEDURE Failed.",
      // Retry pass 2 makes no progress: the passes end.
      u"Creating  STORED PROCEDURE having value = \" CREATE PROCEDURE pBroken AS SELEC 1\". ",
      u"STORED PROCEDURE Failed.",
      u"Creating Database has completed table.... ",
  };
  EXPECT_EQ(moduleLines, expectedTail);

  // The output lines of the start and of one table.
  const std::vector<std::u16string> head(out.begin(), out.begin() + 6);
  EXPECT_EQ(head,
            (std::vector<std::u16string>{u"Opening Connection using sql server authentication....",
                                         u"Connection is successful", u"creating Database.....", u"Database created.",
                                         u"Closing Connection.....", u"Connection Closed."}));
  const auto processing = e.rowIndex(u"Processing table Orders");
  EXPECT_EQ(out[static_cast<std::size_t>(processing) + 1], u"creating table Orders ...");
  EXPECT_EQ(out[static_cast<std::size_t>(processing) + 2], u"Inserting record for  Orders .");
  EXPECT_EQ(out[static_cast<std::size_t>(processing) + 3], u"Total Number of record inserted =  3 .");
  // The announcing line counts up in place.
  long long inserting = -1;
  for (const auto& event : e.ui.eventsOf("row"))
    if (event.text == u"Inserting record for  Orders .") inserting = event.a;
  bool counted = false;
  for (const auto& event : e.ui.eventsOf("rowReplaced"))
    counted = counted || (event.text == u" row 3 inserted" && event.a == inserting);
  EXPECT_TRUE(counted);
  EXPECT_TRUE(e.hasRow(u"Creating Store Procedures ,functions,views and triggers "));

  const auto boxes = e.ui.eventsOf("info");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Saving process completed.");
  EXPECT_EQ(e.app.processRunning.load(), 0);
  const std::u16string log = e.logText();
  EXPECT_NE(log.find(u"Creating Database Shop]; DROP DATABASE master --  \r\n"), std::u16string::npos);
  EXPECT_NE(log.find(u"WORKDONE!!!"), std::u16string::npos);
}

TEST(DatabaseExport, ValuesOfEveryKindOfColumn) {
  Exported e;
  e.run(shop(), "db-export-values");
  std::vector<Call> kindsRows;
  for (const Call& c : e.access.callsOf("rs.addNew"))
    if (!c.fields.empty() && c.fields[0] == u"Bin") kindsRows.push_back(c);
  ASSERT_EQ(kindsRows.size(), 1u);
  const std::vector<DbValue>& values = kindsRows[0].values;
  ASSERT_EQ(values.size(), 9u);
  EXPECT_EQ(values[0], DbValue::ofBytes({0x0A, 0x00, 0xFF}));
  EXPECT_EQ(values[1], DbValue::ofText(u"1"));
  EXPECT_EQ(values[2], DbValue::ofText(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
  ASSERT_EQ(values[3].kind, DbValue::Kind::Text);
  // datetime in the form every session language reads alike, digits kept.
  EXPECT_EQ(values[3].text.substr(0, 19), u"2024-03-01T10:15:00");
  EXPECT_EQ(values[4].text.substr(0, 10), u"2024-03-01");
  EXPECT_EQ(values[5], DbValue::ofText(u"12.50"));
  // Beyond the 53 bits of a double: passed as text, so not rounded.
  EXPECT_EQ(values[6], DbValue::ofText(u"9007199254740993"));
  EXPECT_TRUE(values[7].isEmpty());
  EXPECT_EQ(values[8].text.substr(0, 2), u"ab");

  // Lines: the four letters NULL are a string; a real null is left empty.
  std::vector<Call> lineRows;
  for (const Call& c : e.access.callsOf("rs.addNew"))
    if (!c.fields.empty() && c.fields[0] == u"OrderId") lineRows.push_back(c);
  ASSERT_EQ(lineRows.size(), 2u);
  EXPECT_EQ(lineRows[0].values[1], DbValue::ofText(u"NULL"));
  EXPECT_TRUE(lineRows[1].values[1].isEmpty());
}

// A table with a sql_variant column of every base kind the statement casts
// differently, under names with blanks, brackets and non-ASCII letters.
TableDescription variants(const std::u16string& tableName, const std::u16string& variantName,
                          const std::u16string& noteName) {
  TableDescription t;
  t.name = tableName;
  t.columns = {col(u"Id", xtype::kInt, 0, false), col(variantName, xtype::kSqlVariant),
               col(noteName, xtype::kNVarChar, 10)};
  auto row = [](const char16_t* id, SqlValue variant, const char16_t* note) {
    return std::vector<SqlValue>{v(id), std::move(variant), v(note)};
  };
  t.rows = {row(u"1", SqlValue::variant(xtype::kInt, u"42"), u"a"),
            row(u"2", SqlValue::variant(xtype::kDecimal, u"12.50"), u"b"),
            row(u"3", SqlValue::variant(xtype::kDateTime, u"1996-07-04 10:15:00.123"), u"c"),
            row(u"4", SqlValue::variant(xtype::kNVarChar, u"Ü 王"), u"d"),
            row(u"5", SqlValue::variant(xtype::kVarBinary, u"0x0102FF"), u"e"),
            row(u"6", SqlValue::null(), u"f"),
            row(u"7", SqlValue::variant(xtype::kInt, u"-7"), u"g")};
  return t;
}

// The base type each row's variant is cast to in the statement (empty: the
// variant is NULL and left out).
const std::vector<std::u16string> kVariantCasts = {
    u"int", u"decimal(18,2)", u"datetime", u"nvarchar(4000)", u"varbinary(8000)", u"", u"int"};

TEST(DatabaseExport, SqlVariantColumnKeepsItsNameAndItsBaseTypes) {
  DatabaseDescription d;
  d.tables = {variants(u"Odd]Vars 表", u"Va]lue 值", u"No te [x")};
  Exported e;
  e.run(d, "db-export-variants");
  ASSERT_TRUE(e.result);
  const auto added = e.access.callsOf("rs.addNew");
  ASSERT_EQ(added.size(), kVariantCasts.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    // Every name as stored: the recordset brackets it and doubles "]".
    EXPECT_EQ(added[i].fields, (std::vector<std::u16string>{u"Id", u"Va]lue 值", u"No te [x"}));
    EXPECT_EQ(added[i].values[1].castType, kVariantCasts[i]) << i;
  }
  EXPECT_EQ(added[0].values[1], DbValue::ofText(u"42").castTo(u"int"));
  EXPECT_EQ(added[1].values[1], DbValue::ofText(u"12.50").castTo(u"decimal(18,2)"));
  EXPECT_EQ(added[2].values[1], DbValue::ofText(u"1996-07-04T10:15:00.123").castTo(u"datetime"));
  EXPECT_EQ(added[3].values[1], DbValue::ofText(u"Ü 王").castTo(u"nvarchar(4000)"));
  EXPECT_EQ(added[4].values[1], DbValue::ofBytes({0x01, 0x02, 0xFF}).castTo(u"varbinary(8000)"));
  EXPECT_TRUE(added[5].values[1].isEmpty());
  // The statements the ODBC recordset prepares for these rows.
  const std::u16string head = u"INSERT INTO [Odd]]Vars 表] ([Id], [Va]]lue 值], [No te [x]) VALUES (?, ";
  EXPECT_EQ(OdbcRecordset::statementFor(u"Odd]Vars 表", added[1].fields, added[1].values),
            head + u"CAST(? AS decimal(18,2)), ?)");
  EXPECT_EQ(OdbcRecordset::statementFor(u"Odd]Vars 表", added[5].fields, added[5].values),
            u"INSERT INTO [Odd]]Vars 表] ([Id], [No te [x]) VALUES (?, ?)");
  EXPECT_TRUE(e.hasRow(u"Total Number of record inserted =  7 ."));
}

// The live export's connections, sent to one SQLite file through the SQLite
// ODBC driver; the database creation SQLite has no statement for is answered
// as done. Everything else (CREATE TABLE, the recordset's prepared INSERTs)
// runs in SQLite.
class SqliteTarget : public DataAccess {
 public:
  explicit SqliteTarget(std::u16string connectionString) : connectionString_(std::move(connectionString)) {}
  std::unique_ptr<Connection> createConnection() override {
    return std::make_unique<Redirected>(connectionString_, odbc_.createConnection());
  }
  std::vector<std::u16string> installedDrivers() override { return {u"FreeTDS"}; }

 private:
  class Redirected : public Connection {
   public:
    Redirected(std::u16string connectionString, std::unique_ptr<Connection> inner)
        : connectionString_(std::move(connectionString)), inner_(std::move(inner)) {}
    DbError open(const std::u16string&, const std::u16string&, const std::u16string&) override {
      return inner_->open(connectionString_, u"", u"");
    }
    DbError execute(const std::u16string& text) override {
      if (text.rfind(u"create database ", 0) == 0) return DbError::ok();
      return inner_->execute(text);
    }
    void close() override { inner_->close(); }
    std::unique_ptr<Recordset> createRecordset() override { return inner_->createRecordset(); }

   private:
    std::u16string connectionString_;
    std::unique_ptr<Connection> inner_;
  };

  std::u16string connectionString_;
  OdbcDataAccess odbc_{5};
};

// End to end over a real ODBC driver: the writer's table, the export's CREATE
// TABLE, and per row the statement the driver received with the variant cast
// to its base type. SQLite has no escape for "]" inside brackets, so the
// names here hold blanks, "[" and non-ASCII letters (the test above has "]").
TEST(DatabaseExport, LiveExportOverOdbcSendsEachVariantWithItsBaseType) {
  const auto driver = odbctest::sqliteDriver();
  if (!driver) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
  const odbctest::Utf8CharacterSet utf8;
  const fs::path folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "db-export-odbc-variants");
  const fs::path trace = folder / "trace.txt";
  const std::u16string target = odbctest::sqliteConnectionString(*driver, folder / "target.db");
  SqliteTarget sqlite(odbctest::withTrace(target, trace));
  DatabaseDescription d;
  d.tables = {variants(u"Odd Vars 表", u"Va lue 值", u"No te [x")};
  Exported e;
  e.target = &sqlite;
  e.run(d, "db-export-odbc-variants-log");
  ASSERT_TRUE(e.result);
  EXPECT_TRUE(e.hasRow(u"Total Number of record inserted =  7 ."));

  using odbctest::TracedStatement;
  const std::string head = "INSERT INTO [Odd Vars 表] ([Id], [Va lue 值], [No te [x]) VALUES (?, ";
  const std::vector<TracedStatement> expected = {
      {head + "CAST(? AS int), ?)", {"'1'", "'42'", "'a'"}},
      {head + "CAST(? AS decimal(18,2)), ?)", {"'2'", "'12.50'", "'b'"}},
      {head + "CAST(? AS datetime), ?)", {"'3'", "'1996-07-04T10:15:00.123'", "'c'"}},
      {head + "CAST(? AS nvarchar(4000)), ?)", {"'4'", "'Ü 王'", "'d'"}},
      {head + "CAST(? AS varbinary(8000)), ?)", {"'5'", "[BLOB]'", "'e'"}},
      {"INSERT INTO [Odd Vars 表] ([Id], [No te [x]) VALUES (?, ?)", {"'6'", "'f'"}},
      {head + "CAST(? AS int), ?)", {"'7'", "'-7'", "'g'"}},
  };
  EXPECT_EQ(odbctest::tracedStatements(trace, "INSERT"), expected);
  // Every row arrived, under the names as stored.
  using Column = std::vector<std::optional<std::u16string>>;
  EXPECT_EQ(odbctest::column(target, u"select [No te [x] from [Odd Vars 表] order by [Id]"),
            (Column{u"a", u"b", u"c", u"d", u"e", u"f", u"g"}));
  EXPECT_EQ(odbctest::column(target, u"select [Va lue 值] from [Odd Vars 表] where [Id] in (1, 4, 6, 7) order by [Id]"),
            (Column{u"42", u"Ü 王", std::nullopt, u"-7"}));
}

TEST(DatabaseExport, ExistingDatabaseErrorIsIgnoredAndTheExportGoesOn) {
  Exported e;
  e.access.answer = [](const Call& c) {
    if (c.what == "execute" && c.text.rfind(u"create database", 0) == 0)
      return DbError::of(DbErrorCode::CommandText, u"Database 'Shop' already exists.", u"42000");
    return DbError::ok();
  };
  e.run(shop(), "db-export-exists");
  EXPECT_TRUE(e.result);
  EXPECT_TRUE(e.hasRow(u"Database 'Shop' already exists.\r\n"));
  EXPECT_GE(indexOf(e.executed(), u"Create TABLE  [Orders]("), 0);
  EXPECT_TRUE(e.ui.eventsOf("exportError").empty());
}

TEST(DatabaseExport, CreationFailureStillEndsTheExport) {
  for (DbErrorCode code : {DbErrorCode::Other, DbErrorCode::ProviderNotFound}) {
    Exported e;
    e.access.answer = [code](const Call& c) {
      if (c.what == "open")
        return DbError::of(code, u"[unixODBC][FreeTDS]Unable to connect: login with " + kPassword + u" failed",
                           u"08001");
      return DbError::ok();
    };
    e.run(shop(), code == DbErrorCode::Other ? "db-export-nocreate" : "db-export-noprovider");
    EXPECT_FALSE(e.result);
    EXPECT_EQ(e.executed().size(), 0u);
    const auto errors = e.ui.eventsOf("exportError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(u"Unable to connect: login with ******** failed"), std::u16string::npos);
    EXPECT_EQ(errors[0].text.find(kProviderHint) != std::u16string::npos, code == DbErrorCode::ProviderNotFound);
    EXPECT_TRUE(e.hasRow(u"Connection is not successful"));
    EXPECT_NE(e.logText().find(u"Database Creation Failed. \r\n"), std::u16string::npos);
    const auto boxes = e.ui.eventsOf("info");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Saving process completed.");
  }
}

TEST(DatabaseExport, PasswordReachesNoLineBoxErrorOrFile) {
  Exported e;
  // A driver that echoes the password in every error text.
  e.access.answer = [](const Call& c) {
    if (c.what == "execute" && c.text.rfind(u"Create TABLE", 0) == 0)
      return DbError::of(DbErrorCode::CommandText, u"failed; PWD={" + kPassword + u"}", u"42000");
    if (c.what == "rs.addNew") return DbError::of(DbErrorCode::Other, u"row failed " + kPassword, u"HY000");
    return DbError::ok();
  };
  e.run(shop(), "db-export-password");
  for (const auto& event : e.ui.events()) EXPECT_EQ(event.text.find(kPassword), std::u16string::npos) << event.kind;
  for (const auto& entry : fs::recursive_directory_iterator(e.folder)) {
    const auto bytes = testfiles::readAll(entry.path());
    std::u16string wideText;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      wideText += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    EXPECT_EQ(wideText.find(kPassword), std::u16string::npos) << entry.path();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find(wide::toUtf8(kPassword)), std::string::npos);
  }
  EXPECT_TRUE(e.hasRow(u"failed; PWD=********\r\n"));
}

TEST(DatabaseExport, IntegrityViolationCancelsThatRowOnly) {
  Exported e;
  e.access.answer = [](const Call& c) {
    if (c.what == "rs.addNew" && !c.values.empty() && c.fields[0] == u"Id" && c.values[0] == DbValue::ofText(u"2"))
      return DbError::of(DbErrorCode::IntegrityViolation, u"Violation of PRIMARY KEY constraint", u"23000");
    return DbError::ok();
  };
  e.run(shop(), "db-export-integrity");
  const auto calls = e.access.calls();
  std::size_t failed = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].what == "rs.addNew" && calls[i].fields[0] == u"Id" && calls[i].values[0] == DbValue::ofText(u"2"))
      failed = i;
  ASSERT_LT(failed + 2, calls.size());
  EXPECT_EQ(calls[failed + 1].what, "rs.cancelUpdate");
  EXPECT_EQ(calls[failed + 2].what, "rs.addNew");
  EXPECT_EQ(calls[failed + 2].values[0], DbValue::ofText(u"3"));
  EXPECT_NE(e.logText().find(u"row not inserted after 2  row no.\r\n"), std::u16string::npos);
  EXPECT_TRUE(e.hasRow(u"Total Number of record inserted =  2 ."));
}

// A customer deleted and inserted again: its ghost holds the live row's key
// and stands before it on the page. Inserted first, it would take the key
// and the live row would be refused.
TEST(DatabaseExport, DeletedRowsComeAfterTheLiveRowsOfTheirPage) {
  TableDescription t;
  t.name = u"Customers";
  t.columns = {col(u"Id", xtype::kInt, 0, false), col(u"Name", xtype::kNVarChar, 20)};
  t.indexes = {{u"PK_Customers", {u"Id"}, true, true, true, false}};
  t.rows = {{v(u"1"), v(u"Anna")}, {v(u"2"), v(u"old Bo")}, {v(u"2"), v(u"Bo")}, {v(u"3"), v(u"Cleo")}};
  t.ghostRows = {1};
  DatabaseDescription d;
  d.tables = {t};
  Exported e;
  // The server refuses a key it holds already.
  std::vector<DbValue> keys;
  std::vector<DbValue> accepted;
  e.access.answer = [&](const Call& c) {
    if (c.what != "rs.addNew" || c.values.size() < 2) return DbError::ok();
    if (std::find(keys.begin(), keys.end(), c.values[0]) != keys.end())
      return DbError::of(DbErrorCode::IntegrityViolation, u"Violation of PRIMARY KEY constraint", u"23000");
    keys.push_back(c.values[0]);
    accepted.push_back(c.values[1]);
    return DbError::ok();
  };
  e.run(d, "db-export-deleted-last", {}, [](CKelvraTarnwellProjApp& app) { app.showDeletedRecords = 1; });
  EXPECT_EQ(e.access.callsOf("rs.addNew").size(), 4u);
  EXPECT_EQ(accepted,
            (std::vector<DbValue>{DbValue::ofText(u"Anna"), DbValue::ofText(u"Bo"), DbValue::ofText(u"Cleo")}));
  EXPECT_TRUE(e.hasRow(u"Total Number of record inserted =  3 ."));
}

TEST(DatabaseExport, StopDuringRowsLeavesKeysAndModulesUncreated) {
  Exported e;
  e.ui.armed = true;
  e.run(shop(), "db-export-stop");
  const auto executed = e.executed();
  EXPECT_EQ(indexOf(executed, u"alter table"), -1);
  EXPECT_EQ(indexOf(executed, u"CREATE VIEW"), -1);
  EXPECT_EQ(indexOf(executed, u"Create TABLE  [Lines]("), -1);
  const auto boxes = e.ui.eventsOf("info");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Saving process completed.");
  EXPECT_EQ(e.app.stopRequested.load(), 0);
}

TEST(DatabaseExport, NothingCheckedCreatesABlankDatabase) {
  Exported e;
  e.run(shop(), "db-export-nothing", [](ObjectListSelection&) {});
  EXPECT_EQ(e.executed().size(), 1u);
  const auto boxes = e.ui.eventsOf("info");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Nothing selected for saving,blank Database created.");
  EXPECT_FALSE(e.hasRow(u"Creating Database has completed table.... "));
  EXPECT_EQ(e.app.processRunning.load(), 0);
}

TEST(DatabaseExport, WindowsAuthenticationPassesNoLogin) {
  Exported e;
  e.run(shop(), "db-export-windows", {}, [](CKelvraTarnwellProjApp& app) { app.exportOptions.authMode = 1; });
  const auto opens = e.access.callsOf("open");
  ASSERT_FALSE(opens.empty());
  for (const Call& c : opens) {
    EXPECT_TRUE(c.user.empty());
    EXPECT_TRUE(c.password.empty());
    EXPECT_NE(c.text.find(u"Trusted_Connection={yes};"), std::u16string::npos);
  }
  EXPECT_EQ(e.rows()[0], u"Opening Connection using windows authentication....");
}

TEST(DatabaseExport, MissingFieldsStopBeforeAnyConnection) {
  Exported e;
  e.run(shop(), "db-export-missing", {}, [](CKelvraTarnwellProjApp& app) { app.exportOptions.provider.clear(); });
  EXPECT_FALSE(e.result);
  EXPECT_TRUE(e.access.calls().empty());
  EXPECT_EQ(e.ui.eventsOf("info").at(0).text, kDatabaseFieldsMissing);
}

TEST(DatabaseExport, LegacyLayoutAddsPrimaryKeysAfterTheTables) {
  DatabaseDescription d = shop();
  d.version = 539;
  d.modules.clear();
  Exported e;
  e.run(d, "db-export-legacy");
  const auto executed = e.executed();
  // No per-table constraints; the keys come after the tree walk.
  EXPECT_EQ(indexOf(executed, u"Alter Table [Orders] add"), -1);
  const auto key = indexOf(executed, u"ALTER TABLE [Orders]  ADD PRIMARY KEY ([Id])");
  ASSERT_GE(key, 0);
  EXPECT_GT(key, indexOf(executed, u"Create TABLE  [Kinds]("));
}

}  // namespace
