// The whole script export over synthetic databases: the folder, the exact
// creating-database script and table script, the batch file, the GO rules,
// the naming rules, modules and foreign keys, and every script well formed.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "TsqlTokenizer.h"
#include "catalog/CatalogBuilder.h"
#include "catalog/ModuleTexts.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "export/scripts/ObjectListSelection.h"
#include "export/scripts/ScriptExport.h"
#include "export/scripts/TableRowsExport.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;

ColumnDescription col(std::u16string name, std::uint8_t type, std::int16_t length = 0, bool nullable = true) {
  ColumnDescription c;
  c.name = std::move(name);
  c.type = type;
  c.maxLength = length;
  c.nullable = nullable;
  return c;
}
SqlValue v(std::u16string text) { return SqlValue::of(std::move(text)); }

std::u16string utf16(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = testfiles::readAll(path);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return text;
}
std::string narrow(const fs::path& path) {
  const auto bytes = testfiles::readAll(path);
  return std::string(bytes.begin(), bytes.end());
}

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
  t.rows = {{v(u"1"), v(u"O'Brien"), v(u"1"), v(u"")},
            {v(u"2"), v(u"王小明"), v(u"0"), v(u"")},
            {v(u"3"), SqlValue::null(), v(u"2"), v(u"")}};
  return t;
}

TableDescription lines() {
  TableDescription t;
  t.name = u"Lines";
  t.columns = {col(u"OrderId", xtype::kInt, 0, false), col(u"Line", xtype::kInt, 0, false),
               col(u"Note", xtype::kVarChar, 30)};
  t.foreignKeys = {{u"FK_Lines_Orders", {u"OrderId"}, u"Orders", {u"Id"}}};
  t.rows = {{v(u"1"), v(u"1"), v(u"NULL")}};
  return t;
}

// A heap with many small rows over several pages.
TableDescription counts(const std::u16string& name, int rows) {
  TableDescription t;
  t.name = name;
  t.columns = {col(u"N", xtype::kInt, 0, false)};
  for (int i = 0; i < rows; ++i) t.rows.push_back({v(wide::number(i))});
  return t;
}

DatabaseDescription shop() {
  DatabaseDescription d;
  d.tables = {orders(), lines(), counts(u"Big", 1400), counts(u"we]ird/../name", 2), counts(u"王表", 1)};
  d.modules = {{u"vOrders", ModuleKind::kView, u"CREATE VIEW vOrders AS SELECT Id FROM Orders", u""},
               {u"pNothing", ModuleKind::kProcedure, u"select 1", u""},
               {u"pList", ModuleKind::kProcedure, u"CREATE PROCEDURE pList AS SELECT * FROM Orders", u""}};
  return d;
}

// Asks for a stop when the first page of rows has been written.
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
  bool advanced = false;
  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;
  fs::path root;
  fs::path folder;
  std::int64_t partCounter = 0;

  void run(const DatabaseDescription& d, const std::string& tag, const std::u16string& source,
           const std::function<void(CKelvraTarnwellProjApp&)>& settings = {},
           std::int64_t partLimit = kDataFilePartLimit) {
    DatabaseBuilder builder(d);
    file = openDatabaseFile(std::make_unique<MemoryByteSource>(builder.build().bytes()), u"/mem/shop.mdf", ui, app, 0);
    ASSERT_TRUE(file && file->opened);
    catalog = buildCatalog(*file, app, ui);
    readModuleTexts(*file, *catalog, app, ui);
    root = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, tag);
    app.exportOptions.scriptFolder = pathText(root);
    app.exportOptions.dataMode = 1;
    if (settings) settings(app);
    ObjectListSelection selection(*catalog);
    for (TreeGroup g : kExportGroupOrder)
      if (g != TreeGroup::SystemTables) selection.checkGroup(g);
    ScriptExportJob job{app,    ui,       file.get(),  catalog.get(), selection,
                        source, advanced, partCounter, partLimit,     u"2024-03-05"};
    folder = pathOf(ScriptExport(job).run());
  }

  // Every .sql file well formed.
  void expectWellFormedScripts() const {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() != ".sql") continue;
      ++files;
      const auto bytes = testfiles::readAll(entry.path());
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes[0], 0xFF);
      EXPECT_EQ(bytes[1], 0xFE);
      for (const auto& p : tsql::checkScript(utf16(entry.path()).substr(1)))
        ADD_FAILURE() << entry.path() << " batch " << p.batch << ": " << p.what;
    }
    EXPECT_GT(files, 0);
  }
};

TEST(ScriptExport, CreatingDatabaseScriptAndLayout) {
  Exported e;
  e.run(shop(), "script-export-layout", u"C:\\data\\My-Db 1.mdf");
  EXPECT_EQ(e.folder, e.root / "MyDb1");
  EXPECT_EQ(
      utf16(e.folder / "MyDb1.sql"),
      u"\xFEFF"
      u"PRINT  ' Creating DataBase:$(DBNAME)' \r\n"
      u"use [master] \r\n Go \r\n  IF  EXISTS (SELECT name FROM sys.databases WHERE name = N'$(DBNAME)')\r\n"
      u" DROP DATABASE [$(DBNAME)] \r\n Go \r\n  USE [master] \r\n Go \r\n  CREATE DATABASE [$(DBNAME)]\r\n GO \r\n"
      u" ALTER DATABASE [$(DBNAME)] MODIFY FILE \r\n ( NAME = N'$(DBNAME)', SIZE = 3048KB , MAXSIZE = UNLIMITED,"
      u" FILEGROWTH = 1024KB )\r\n GO \r\n ALTER DATABASE [$(DBNAME)] MODIFY FILE \r\n( NAME = N'$(DBNAME)_log',"
      u" SIZE = 1024KB , MAXSIZE = 2048GB , FILEGROWTH = 10%) \r\n GO");
  // Unsafe characters of a table name never reach the file system; a
  // Unicode name gets a numbered stand-in.
  EXPECT_TRUE(fs::exists(e.folder / "Tables" / "we]ird____name" / "we]ird____name.sql"));
  EXPECT_TRUE(fs::exists(e.folder / "Tables" / "Unicodetable_1" / "Unicodetable_1.sql"));
  for (const auto& entry : fs::recursive_directory_iterator(e.root))
    EXPECT_EQ(entry.path().string().rfind((e.root / "MyDb1").string(), 0), 0u) << entry.path();
  // Statements keep the real names.
  EXPECT_NE(utf16(e.folder / "Tables" / "we]ird____name" / "we]ird____name.sql").find(u"[we]]ird/../name]"),
            std::u16string::npos);
  EXPECT_NE(utf16(e.folder / "Tables" / "Unicodetable_1" / "Unicodetable_1.sql").find(u"insert into [王表] values( 0)"),
            std::u16string::npos);
  EXPECT_EQ(utf16(e.folder / "Tables" / "Orders" / "maintablescript.sql"),
            u"\xFEFF\r\n:r \"Tables\\Orders\\Orders.sql\"");
  const auto boxes = e.ui.eventsOf("info");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Writing script has completed for selected database.");
  EXPECT_EQ(e.app.processRunning.load(), 0);
  e.expectWellFormedScripts();
}

// A database in Chinese_PRC_CI_AS replayed on a Latin1 server: the new
// database gets the source's collation, so its varchar columns take the
// Chinese text that the N'...' literals carry.
TEST(ScriptExport, CreatingDatabaseScriptStatesTheSourceCollation) {
  constexpr std::uint32_t kChinesePrcCiAs = 53284;
  DatabaseDescription d;
  d.collationId = kChinesePrcCiAs;
  TableDescription t;
  t.name = u"Singers";
  t.columns = {col(u"Name", xtype::kVarChar, 20)};
  t.columns[0].collationId = kChinesePrcCiAs;
  t.rows = {{SqlValue::raw({0xD6, 0xDC, 0xBD, 0xDC, 0xC2, 0xD7})}};  // 周杰伦 in code page 936
  d.tables = {t};
  Exported e;
  e.app.collationMap[kChinesePrcCiAs] = {u"Chinese_PRC_CI_AS", 936};
  e.run(d, "script-export-collation", u"/data/songs.mdf");
  const std::u16string script = utf16(e.folder / "songs.sql");
  EXPECT_NE(script.find(u"CREATE DATABASE [$(DBNAME)] COLLATE Chinese_PRC_CI_AS\r\n GO \r\n"), std::u16string::npos)
      << wide::toUtf8(script);
  EXPECT_NE(utf16(e.folder / "Tables" / "Singers" / "Singers.sql").find(u"insert into [Singers] values( N'周杰伦')"),
            std::u16string::npos);
}

TEST(ScriptExport, CollationNameOnlyWhenKnownAndPlain) {
  CKelvraTarnwellProjApp app;
  app.collationMap[53284] = {u"Chinese_PRC_CI_AS", 936};
  app.collationMap[7] = {u"x]; DROP DATABASE y --", 1252};
  EXPECT_EQ(databaseCollationName(app), u"");  // the boot page named none
  app.collationKnown = true;
  app.collationId = 53284;
  EXPECT_EQ(databaseCollationName(app), u"Chinese_PRC_CI_AS");
  app.collationId = 7;
  EXPECT_EQ(databaseCollationName(app), u"");
  app.collationId = 8;  // not in the table
  EXPECT_EQ(databaseCollationName(app), u"");
  EXPECT_NE(creatingDatabaseScript(u"Latin1_General_CI_AS")
                .find(u"CREATE DATABASE [$(DBNAME)] COLLATE Latin1_General_CI_AS\r\n GO"),
            std::u16string::npos);
}

TEST(ScriptExport, TableScriptWithIdentityComputedColumnAndKeys) {
  Exported e;
  e.run(shop(), "script-export-orders", u"/data/shop.mdf");
  const std::u16string text = utf16(e.folder / "Tables" / "Orders" / "Orders.sql");
  const std::u16string expected =
      u"\xFEFF"
      u"PRINT  ' Processing Table :Orders' \r\nuse [$(DBNAME)]\r\n go \r\n"
      u"Create TABLE  [Orders]([Id] int identity(1,1)  not null ,[Customer Name] nvarchar(40),"
      u"[Status] tinyint  not null ,[Total] AS ([Id]*(2)))\r\n GO\r\nSET IDENTITY_INSERT [Orders] ON\r\n GO\r\n";
  ASSERT_EQ(text.substr(0, expected.size()), expected);
  const std::u16string rest = text.substr(expected.size());
  EXPECT_EQ(rest,
            // The writer's default carries status bit 0x4: the server names it.
            u"Alter Table [Orders] add default ((0)) for [Status]\r\nGO\r\n"
            u"Alter Table [Orders] add constraint [PK_Orders] Primary key([Id])\r\nGO\r\n"
            u"\r\n insert into [Orders] ([Id],[Customer Name],[Status]) values( 1,N'O''Brien',1)\r\n"
            u"\r\n insert into [Orders] ([Id],[Customer Name],[Status]) values( 2,N'王小明',0)\r\n"
            u"\r\n insert into [Orders] ([Id],[Customer Name],[Status]) values( 3,NULL,2)\r\n"
            u"\r\n GO\r\nSET IDENTITY_INSERT [Orders] OFF\r\nGO");
  // Without identity one INSERT per page; "NULL" text stays a string.
  const std::u16string linesText = utf16(e.folder / "Tables" / "Lines" / "Lines.sql");
  EXPECT_NE(linesText.find(u"\r\n insert into [Lines] values( 1,1,'NULL')\r\n\r\nGO"), std::u16string::npos);
}

// Rows of each INSERT statement and whether a GO follows it.
std::vector<std::pair<int, bool>> statementsOf(const std::u16string& text) {
  std::vector<std::pair<int, bool>> out;
  std::size_t at = 0;
  while ((at = text.find(u"insert into", at)) != std::u16string::npos) {
    const std::size_t end = text.find(u")\r\n", at);
    std::u16string statement = text.substr(at, end - at);
    int rows = 1;
    for (std::size_t p = statement.find(u",\r\n("); p != std::u16string::npos; p = statement.find(u",\r\n(", p + 1))
      ++rows;
    const bool go = text.compare(end + 3, 4, u"GO\r\n") == 0;
    out.emplace_back(rows, go);
    at = end;
  }
  return out;
}

// Each statement holds one page of rows: checks the GO after it against the
// running-total rule (chain and IAM walks) or the page-list rule; returns the
// rows seen.
int expectGoRule(const std::vector<std::pair<int, bool>>& statements, bool pageList) {
  std::int64_t total = 0;
  std::int64_t atSeparator = 0;
  int rows = 0;
  for (const auto& [count, go] : statements) {
    total += count;
    rows += count;
    bool expected;
    if (pageList) {
      expected = (count % 500 == 0 || count > 500) || total % 1000 == 0;
    } else {
      expected = total % 500 == 0 || total - atSeparator > 500;
      if (expected) atSeparator = total;
    }
    EXPECT_EQ(go, expected) << "page list " << pageList << " total " << total;
  }
  return rows;
}

TEST(ScriptExport, GoSeparatorsOfTheWalks) {
  for (bool advanced : {false, true}) {
    Exported e;
    e.advanced = advanced;  // advanced mode walks the page list
    e.run(shop(), advanced ? "script-export-go-advanced" : "script-export-go", u"/data/shop.mdf");
    const auto statements = statementsOf(utf16(e.folder / "Tables" / "Big" / "Big.sql"));
    ASSERT_GT(statements.size(), 2u);
    EXPECT_EQ(expectGoRule(statements, advanced), 1400);
  }
}

TEST(ScriptExport, GoSeparatorsOfTheChainWalk) {
  // A clustered table is read along its page chain in standard mode.
  TableDescription keyed = counts(u"Keyed", 1400);
  keyed.indexes = {{u"PK_Keyed", {u"N"}, true, true, true, false}};
  DatabaseDescription d;
  d.tables = {keyed};
  Exported e;
  e.run(d, "script-export-go-chain", u"/data/keyed.mdf");
  const auto statements = statementsOf(utf16(e.folder / "Tables" / "Keyed" / "Keyed.sql"));
  ASSERT_GT(statements.size(), 2u);
  EXPECT_EQ(expectGoRule(statements, false), 1400);

  const ObjectEntry* table = nullptr;
  for (const ObjectEntry& o : e.catalog->objects)
    if (o.name == u"Keyed" && o.typeCode == u"U ") table = &o;
  ASSERT_NE(table, nullptr);
  e.catalog->buildTableDefinition(*table);
  const TableDefinition definition = e.catalog->current;
  const fs::path scratch = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "script-export-go-chain-walk");
  InsertBatchTable target;
  target.tableName = target.fileName = u"Keyed";
  InsertBatchWriter writer(target, pathText(scratch / "k.sql"), pathText(scratch / "m.sql"), e.partCounter, {},
                           e.app.stopRequested);
  TableRowsExport rows(*e.file, *e.catalog, definition, e.app, e.ui, nullptr, false);
  EXPECT_EQ(rows.run(writer), WalkKind::Chain);
  EXPECT_EQ(rows.totalRows(), 1400);
}

TEST(ScriptExport, OutputAndLogLinesInOrder) {
  DatabaseDescription d;
  d.tables = {counts(u"Two", 2)};
  d.modules = {{u"vTwo", ModuleKind::kView, u"CREATE VIEW vTwo AS SELECT N FROM Two", u""}};
  Exported e;
  fs::path log;
  int firstRow = 0;
  e.run(d, "script-export-lines", u"/data/shop.mdf", [&](CKelvraTarnwellProjApp& app) {
    e.ui.clear();  // only the export's own lines
    firstRow = app.outputLineCounter;
    log = e.root.parent_path() / "script-export-lines.log";
    fs::remove(log);
    ASSERT_TRUE(app.logFile.open(log));
  });
  e.app.logFile.close();
  const std::u16string folder = pathText(e.root) + u"/";
  const std::u16string d16 = pathText(e.folder);
  const std::vector<std::u16string> lines = {
      u"Creating Directory \" " + d16 + u" \"",
      u"Creating File \" " + joinPathText(d16, u"shop.sql") + u" \"",
      u"Writing script for table Two in file  Two.sql",
      u"Total Number of record inserted =  2 .",
      u"Writing script for Store Procedures ,functions,views and triggers ",
      u"Writing Query  : \" CREATE VIEW vTwo AS SELECT N FROM Two \"",
      u"Writing script has completed and  path for saved scripts is in " + folder + u"\r\n",
  };
  EXPECT_EQ(e.ui.outputRows(), lines);
  // The line that announced the table counts the rows up in place.
  const auto replaced = e.ui.eventsOf("rowReplaced");
  ASSERT_FALSE(replaced.empty());
  EXPECT_EQ(replaced.back().text, u" row 2 inserted");
  EXPECT_EQ(replaced.back().a, firstRow + 2);
  std::u16string expectedLog = u"\xFEFF\r\n" + std::u16string(80, u'*') + u"\r\n\r\n Creating Script for Database \r\n";
  for (const auto& l : lines) expectedLog += l + u"\r\n";
  expectedLog += u"\r\n" + std::u16string(80, u'*') + u"\r\nWORKDONE!!!\r\n" + std::u16string(80, u'*') + u"\r\n";
  EXPECT_EQ(utf16(log), expectedLog);
  EXPECT_EQ(e.ui.eventsOf("info").size(), 1u);
}

TEST(ScriptExport, ModuleFilesOfEveryKind) {
  DatabaseDescription d;
  d.tables = {counts(u"Two", 2)};
  d.modules = {{u"vTwo", ModuleKind::kView, u"CREATE VIEW vTwo AS SELECT N FROM Two", u""},
               {u"tTwo", ModuleKind::kTrigger, u"CREATE TRIGGER tTwo ON Two AFTER INSERT AS SELECT 1", u"Two"},
               {u"fTwo", ModuleKind::kScalarFunction, u"CREATE FUNCTION fTwo() RETURNS int AS BEGIN RETURN 2 END", u""},
               {u"pTwo", ModuleKind::kProcedure, u"ALTER PROCEDURE pTwo AS SELECT 2", u""}};
  Exported e;
  e.run(d, "script-export-modules", u"/data/shop.mdf");
  // Numbered by position in the tree walk: views, triggers, functions,
  // procedures; each file is "GO" and the text as recovered.
  const std::pair<const char*, const char16_t*> files[] = {
      {"Views/View0.sql", u"CREATE VIEW vTwo AS SELECT N FROM Two"},
      {"Triggers/Trigger1.sql", u"CREATE TRIGGER tTwo ON Two AFTER INSERT AS SELECT 1"},
      {"Functions/Function2.sql", u"CREATE FUNCTION fTwo() RETURNS int AS BEGIN RETURN 2 END"},
      {"Storeprocedure/Procedure3.sql", u"ALTER PROCEDURE pTwo AS SELECT 2"}};
  for (const auto& [file, text] : files)
    EXPECT_EQ(utf16(e.folder / file),
              u"\xFEFF"
              u"GO\r\n" +
                  std::u16string(text))
        << file;
  const std::string batch = narrow(e.folder / "mainsqlscript.bat");
  const std::string p4 = "\r\nsqlcmd -U %1 -P %2 -S %3 -d %4 -i ";
  EXPECT_NE(batch.find(p4 + "\"Views\\View0.sql\"" + p4 + "\"Triggers\\Trigger1.sql\"" + p4 +
                       "\"Functions\\Function2.sql\"" + p4 + "\"Storeprocedure\\Procedure3.sql\"\r\ngoto end"),
            std::string::npos);
}

TEST(ScriptExport, BatchFileThatCannotBeCreatedStopsTheExport) {
  DatabaseDescription d;
  d.tables = {counts(u"Two", 2)};
  Exported e;
  e.run(d, "script-export-no-batch", u"/data/shop.mdf", [&](CKelvraTarnwellProjApp&) {
    e.ui.clear();
    // A folder in the batch file's place.
    fs::create_directories(e.root / "shop" / "mainsqlscript.bat");
  });
  EXPECT_TRUE(e.folder.empty());
  EXPECT_EQ(e.ui.outputRows(), (std::vector<std::u16string>{u"Can not open  File \" " +
                                                            pathText(e.root / "shop" / "mainsqlscript.bat") + u" \""}));
  EXPECT_TRUE(e.ui.eventsOf("info").empty());
  EXPECT_FALSE(fs::exists(e.root / "shop" / "Tables" / "Two"));
  EXPECT_EQ(e.app.processRunning.load(), 0);
}

TEST(ScriptExport, TableNamesNeverLeaveTheirFolder) {
  TableDescription keyed = counts(u"Id]s", 2);
  keyed.columns[0].identity = std::make_pair(1, 1);
  DatabaseDescription d;
  d.tables = {counts(u"..", 1), counts(u"a/b", 1), counts(u"a\\b", 1),
              counts(u"c\x01"
                     u"d\td",
                     1),
              keyed};
  Exported e;
  e.run(d, "script-export-paths", u"/data/shop.mdf");
  // Every table gets a folder of its own, one level below "Tables".
  std::set<std::string> folders;
  for (const auto& entry : fs::recursive_directory_iterator(e.root)) {
    const fs::path relative = fs::relative(entry.path(), e.folder);
    ASSERT_FALSE(relative.empty());
    EXPECT_NE(*relative.begin(), "..") << entry.path();
    if (entry.is_directory() && relative.parent_path() == "Tables") folders.insert(relative.filename().string());
  }
  EXPECT_EQ(folders, (std::set<std::string>{"__", "a_b", "a_b_2", "c_d_d", "Id]s"}));
  // The statements keep the real names, escaped where they must be.
  EXPECT_NE(utf16(e.folder / "Tables" / "a_b_2" / "a_b_2.sql").find(u"insert into [a\\b] values( 0)"),
            std::u16string::npos);
  EXPECT_NE(utf16(e.folder / "Tables" / "__" / "__.sql").find(u"Create TABLE  [..]("), std::u16string::npos);
  const std::u16string ids = utf16(e.folder / "Tables" / "Id]s" / "Id]s.sql");
  EXPECT_NE(ids.find(u"SET IDENTITY_INSERT [Id]]s] ON"), std::u16string::npos);
  EXPECT_NE(ids.find(u"insert into [Id]]s] ([N]) values( 0)"), std::u16string::npos);
  const std::u16string tail = u"\r\n GO\r\nSET IDENTITY_INSERT [Id]]s] OFF\r\nGO";
  ASSERT_GT(ids.size(), tail.size());
  EXPECT_EQ(ids.substr(ids.size() - tail.size()), tail);
  e.expectWellFormedScripts();
}

TEST(ScriptExport, SchemaOnlyAndOneInsertPerRow) {
  Exported schema;
  schema.run(shop(), "script-export-schema", u"/data/shop.mdf",
             [](CKelvraTarnwellProjApp& app) { app.exportOptions.dataMode = 2; });
  const std::u16string big = utf16(schema.folder / "Tables" / "Big" / "Big.sql");
  EXPECT_EQ(big.find(u"insert into"), std::u16string::npos);
  EXPECT_EQ(big.substr(big.size() - 4), u"\r\nGO");

  Exported perRow;
  perRow.run(shop(), "script-export-per-row", u"/data/shop.mdf",
             [](CKelvraTarnwellProjApp& app) { app.exportOptions.oneInsertPerRow = true; });
  const auto statements = statementsOf(utf16(perRow.folder / "Tables" / "Big" / "Big.sql"));
  EXPECT_EQ(statements.size(), 1400u);
  perRow.expectWellFormedScripts();
}

TEST(ScriptExport, PartFilesAfterTheSizeLimitAreIncludedInOrder) {
  Exported e;
  e.run(shop(), "script-export-parts", u"/data/shop.mdf", {}, 4000);
  const fs::path table = e.folder / "Tables" / "Big";
  const std::u16string master = utf16(table / "maintablescript.sql");
  std::vector<std::u16string> includes;
  const std::wregex include(L":r \"Tables\\\\Big\\\\(Big\\d+\\.sql)\"");
  for (std::size_t at = master.find(u":r "); at != std::u16string::npos; at = master.find(u":r ", at + 1)) {
    const std::size_t end = master.find(u'"', master.find(u'"', at) + 1);
    includes.push_back(master.substr(at, end + 1 - at));
  }
  ASSERT_GE(includes.size(), 2u);
  EXPECT_EQ(includes[0], u":r \"Tables\\Big\\Big.sql\"");
  int rows = 0;
  std::u16string last;
  for (std::size_t i = 1; i < includes.size(); ++i) {
    const std::u16string name =
        includes[i].substr(includes[i].rfind(u'\\') + 1, includes[i].size() - includes[i].rfind(u'\\') - 2);
    ASSERT_TRUE(fs::exists(table / pathOf(name))) << wide::toUtf8(name);
    const std::u16string part = utf16(table / pathOf(name));
    EXPECT_EQ(part.rfind(u"\xFEFF"
                         u"PRINT  ' Inserting in  Table :Big' \r\nUse $(DBNAME)\r\n Go \r\n",
                         0),
              0u);
    for (const auto& s : statementsOf(part)) rows += s.first;
    last = part;
  }
  for (const auto& s : statementsOf(utf16(table / "Big.sql"))) rows += s.first;
  EXPECT_EQ(rows, 1400);
  EXPECT_EQ(last.substr(last.size() - 4), u"\r\nGO");  // the table ends in its last part
  EXPECT_EQ(e.partCounter, static_cast<std::int64_t>(includes.size() - 1));
  e.expectWellFormedScripts();
}

TEST(ScriptExport, BatchFileForeignKeysAndModules) {
  Exported e;
  e.run(shop(), "script-export-batch", u"/data/shop.mdf");
  const std::string batch = narrow(e.folder / "mainsqlscript.bat");
  const std::string p1 = "\r\nsqlcmd -E -S %1 -v DBNAME=%2 -v DIR=\"%~dp0.\" -i ";
  const std::string p3 = "\r\nsqlcmd -E -S %1 -d %2 -i ";
  const std::string label1 = batch.substr(batch.find(":label1"), batch.find(":label2") - batch.find(":label1"));
  // Tables in the tree's order (sorted by name), the foreign key, then the
  // modules numbered in tree order: the view (0), the default constraint
  // (1, no file), the procedures sorted by name (2, 3).
  const std::string expected =
      ":label1" + p1 + "\"shop.sql\"" + p1 + "\"Tables\\Big\\maintablescript.sql\"" + p1 +
      "\"Tables\\Lines\\maintablescript.sql\"" + p1 + "\"Tables\\Orders\\maintablescript.sql\"" + p1 +
      "\"Tables\\we]ird____name\\maintablescript.sql\"" + p1 + "\"Tables\\Unicodetable_1\\maintablescript.sql\"" + p3 +
      "\"altertablecommandforeignkeys\\0.sql\"" + p3 + "\"Views\\View0.sql\"" + p3 +
      "\"Storeprocedure\\Procedure2.sql\"\r\ngoto end\r\n";
  EXPECT_EQ(label1, expected);
  EXPECT_EQ(utf16(e.folder / "altertablecommandforeignkeys" / "0.sql"),
            u"\xFEFF"
            u"alter table [Lines] add constraint [FK_Lines_Orders] foreign key([OrderId]) references "
            u"[Orders]([Id])");
  EXPECT_EQ(utf16(e.folder / "Views" / "View0.sql"),
            u"\xFEFF"
            u"GO\r\nCREATE VIEW vOrders AS SELECT Id FROM Orders");
  // A procedure text without create or alter makes no file.
  EXPECT_FALSE(fs::exists(e.folder / "Storeprocedure" / "Procedure3.sql"));
}

TEST(ScriptExport, UnicodeDatabaseAndTableNames) {
  Exported e;
  e.run(shop(), "script-export-unicode", u"D:\\数据\\王-库 1.mdf");
  // The folder keeps the name; the scripts that the batch names get
  // stand-ins, numbered on from the database's.
  EXPECT_EQ(e.folder, e.root / "王库1");
  EXPECT_TRUE(fs::exists(e.folder / "UnicodeDatabase_1.sql"));
  EXPECT_TRUE(fs::exists(e.folder / "Tables" / "Unicodetable_2" / "Unicodetable_2.sql"));
  const std::string batch = narrow(e.folder / "mainsqlscript.bat");
  EXPECT_NE(batch.find("-i \"UnicodeDatabase_1.sql\""), std::string::npos);
  EXPECT_NE(batch.find("-i \"Tables\\Unicodetable_2\\maintablescript.sql\""), std::string::npos);
}

TEST(ScriptExport, StopEndsTheTreeWalkExceptInThePageListWalk) {
  for (bool advanced : {false, true}) {
    Exported e;
    e.advanced = advanced;
    e.ui.armed = true;  // stop during the first table's rows ("Big")
    e.run(shop(), advanced ? "script-export-stop-advanced" : "script-export-stop", u"/data/shop.mdf");
    EXPECT_EQ(e.app.stopRequested.load(), 0);
    EXPECT_EQ(e.app.processRunning.load(), 0);
    if (!advanced) {
      // Standard mode: the stop ends the export. The table it cut leaves
      // nothing, the rest of the tree is not written, and without the
      // batch file the folder does not pass for a finished export.
      EXPECT_TRUE(e.folder.empty());
      const fs::path folder = e.root / "shop";
      EXPECT_FALSE(fs::exists(folder / "Tables" / "Big" / "Big.sql"));
      EXPECT_FALSE(fs::exists(folder / "Tables" / "Big" / "Big.sql.partial"));
      EXPECT_FALSE(fs::exists(folder / "Tables" / "Orders" / "Orders.sql"));
      EXPECT_FALSE(fs::exists(folder / "mainsqlscript.bat"));
      EXPECT_EQ(e.ui.outputRows().back(),
                u"Writing script was stopped; 0 of 5 tables completed. The folder holds no replay script.");
      continue;
    }
    // Advanced mode: a stop ends the table's rows only and the export goes
    // on with the next table.
    const auto big = statementsOf(utf16(e.folder / "Tables" / "Big" / "Big.sql"));
    EXPECT_EQ(big.size(), 1u);
    EXPECT_TRUE(fs::exists(e.folder / "Tables" / "Orders" / "Orders.sql"));
    const std::string batch = narrow(e.folder / "mainsqlscript.bat");
    EXPECT_EQ(batch.substr(batch.size() - 6), "\r\n:end");  // the batch file is complete
    e.expectWellFormedScripts();
  }
}

}  // namespace
