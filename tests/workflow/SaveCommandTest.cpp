#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "export/database/RecordingDataAccess.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"
#include "workflow/SaveCommand.h"
#include "workflow/Workspace.h"

namespace {

std::filesystem::path work(const std::string& tag) {
  return testfiles::freshFolder(std::filesystem::path(VANTREL_TEST_WORK_DIR) / "save-command", tag);
}

// A finished run over a file with the tables Kept and Left.
struct Fixture {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui{&app};
  Workspace workspace{app, ui};
  SaveCommand save{workspace};
  std::filesystem::path folder;

  explicit Fixture(const std::string& tag) : folder(work(tag)) {
    using namespace synth;
    auto table = [](std::u16string name) {
      TableDescription t;
      t.name = std::move(name);
      ColumnDescription c;
      c.name = u"id";
      c.type = xtype::kInt;
      t.columns = {c};
      t.rows = {{SqlValue::of(u"1")}, {SqlValue::of(u"2")}};
      return t;
    };
    DatabaseDescription d;
    d.name = u"Two";
    d.version = 852;
    d.tables = {table(u"Kept"), table(u"Left")};
    const auto file = folder / "two.mdf";
    DatabaseBuilder builder(d);
    EXPECT_TRUE(builder.build().writeTo(file));
    app.dataFilePath = pathText(file);
    app.logFolder = pathText(folder) + u"/";
    app.recoveryMode = 1;
    EXPECT_TRUE(workspace.startOpen(false));
    EXPECT_NE(workspace.engineHolder.catalog, nullptr);
  }
  void check(const std::u16string& table) {
    ObjectTree& tree = workspace.browser.tree.model;
    for (TreeNode n : tree.children(workspace.browser.tree.groups.userTables))
      if (tree.label(n) == table) tree.setChecked(n, true);
  }
  std::vector<std::u16string> rows() const { return ui.outputRows(); }
};

}  // namespace

TEST(SaveCommandTest, ScriptModeWritesTheCheckedTablesOnly) {
  Fixture f("scripts");
  f.check(u"Kept");
  const auto out = f.folder / "out";
  std::filesystem::create_directories(out);
  f.app.exportOptions.exportMode = 2;
  f.app.exportOptions.dataMode = 1;
  f.app.exportOptions.scriptFolder = pathText(out);
  f.ui.clear();
  ASSERT_TRUE(f.save.start(nullptr, false));
  const auto lines = f.rows();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), u"Saving process started. ");
  EXPECT_EQ(f.app.processRunning.load(), 0);
  EXPECT_TRUE(std::filesystem::exists(out / "two" / "Tables" / "Kept"));
  EXPECT_FALSE(std::filesystem::exists(out / "two" / "Tables" / "Left"));
  EXPECT_TRUE(std::filesystem::exists(out / "two" / "mainsqlscript.bat"));
}

TEST(SaveCommandTest, OtherModesStartNothingAfterTheirLine) {
  for (int mode : {0, 4, 1}) {
    Fixture f("modes" + std::to_string(mode));
    f.check(u"Kept");
    f.app.exportOptions.exportMode = mode;
    f.ui.clear();
    // Mode 1 needs a way to the server; none is given here.
    EXPECT_FALSE(f.save.start(nullptr, false));
    EXPECT_EQ(f.rows(), std::vector<std::u16string>{u"Saving process started. "});
    EXPECT_EQ(f.app.processRunning.load(), 0);
  }
}

TEST(SaveCommandTest, DatabaseModeRunsTheLiveExportAndForgetsThePassword) {
  Fixture f("database");
  f.check(u"Left");
  RecordingDataAccess access;
  ExportOptions& o = f.app.exportOptions;
  o.exportMode = 1;
  o.dataMode = 1;
  o.serverName = u"srv";
  o.databaseName = u"Target";
  o.authMode = 2;
  o.userName = u"sa";
  o.password = u"pw-Secret";
  o.provider = u"SQLNCLI11";
  ASSERT_TRUE(f.save.start(&access, false));
  bool created = false;
  for (const auto& call : access.callsOf("execute"))
    if (call.text.find(u"TABLE") != std::u16string::npos && call.text.find(u"[Left]") != std::u16string::npos)
      created = true;
  EXPECT_TRUE(created);
  EXPECT_EQ(access.callsOf("rs.addNew").size(), 2u);
  for (const auto& call : access.callsOf("execute")) EXPECT_EQ(call.text.find(u"Kept"), std::u16string::npos);
  EXPECT_EQ(access.callsOf("open").front().password, u"pw-Secret");
  EXPECT_TRUE(o.password.empty());
  for (const auto& line : f.rows()) EXPECT_EQ(line.find(u"pw-Secret"), std::u16string::npos);
  EXPECT_EQ(f.app.processRunning.load(), 0);
}

std::vector<std::string> sqliteTables(const std::filesystem::path& file) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "select name from sqlite_master where type = 'table' and name not like '\\_%' escape '\\' order by name";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return out;
}

std::int64_t sqliteCount(const std::filesystem::path& file, const char* sql) {
  std::int64_t n = -1;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return n;
}

TEST(SaveCommandTest, SqliteModeWritesTheCheckedTablesWithProgressAndItsBox) {
  Fixture f("sqlite");
  f.check(u"Kept");
  const auto target = f.folder / "two.sqlite";
  ExportOptions& o = f.app.exportOptions;
  o.exportMode = 3;
  o.dataMode = 1;
  o.sqlitePath = pathText(target);
  f.ui.clear();
  ASSERT_TRUE(f.save.start(nullptr, false));
  EXPECT_EQ(f.app.processRunning.load(), 0);
  EXPECT_EQ(sqliteTables(target), std::vector<std::string>{"Kept"});
  EXPECT_EQ(sqliteCount(target, "select count(*) from Kept"), 2);
  const auto lines = f.rows();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], u"Saving process started. ");
  EXPECT_EQ(lines[1], u"Writing SQLite database file " + o.sqlitePath);
  EXPECT_EQ(lines[2], u"Kept: 2 rows");
  EXPECT_EQ(lines.back(), u"Writing SQLite database file has completed. " + o.sqlitePath);
  // The progress of the other exports: shown, one step a table, hidden.
  const auto ranges = f.ui.eventsOf("range");
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.front().b, 1);
  EXPECT_EQ(f.ui.eventsOf("position").back().a, 1);
  EXPECT_EQ(f.ui.eventsOf("status").back().text, u"1 of 1 tables, 2 rows written");
  EXPECT_EQ(f.ui.eventsOf("progress").back().a, 0);
  const auto boxes = f.ui.eventsOf("info");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Writing SQLite database file has completed.");

  // Saved again, schema only, over the file the dialog was told to replace.
  f.check(u"Left");
  o.dataMode = 2;
  o.replaceSqliteFile = true;
  f.ui.clear();
  ASSERT_TRUE(f.save.start(nullptr, false));
  EXPECT_EQ(sqliteTables(target), (std::vector<std::string>{"Kept", "Left"}));
  EXPECT_EQ(sqliteCount(target, "select count(*) from Kept"), 0);
  EXPECT_EQ(f.ui.eventsOf("info").size(), 1u);
}

TEST(SaveCommandTest, SqliteModeThatCannotWriteSaysWhyAndKeepsTheFile) {
  Fixture f("sqlite-fails");
  f.check(u"Kept");
  const auto target = f.folder / "kept.sqlite";
  testfiles::writeAll(target, {'o', 'l', 'd'});
  ExportOptions& o = f.app.exportOptions;
  o.exportMode = 3;
  o.dataMode = 1;
  o.sqlitePath = pathText(target);
  // Not told to replace: the file that is there stays.
  o.replaceSqliteFile = false;
  f.ui.clear();
  ASSERT_TRUE(f.save.start(nullptr, false));
  EXPECT_EQ(f.app.processRunning.load(), 0);
  EXPECT_EQ(testfiles::readAll(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  const auto errors = f.ui.eventsOf("exportError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text.rfind(u"The SQLite database file could not be written: " + o.sqlitePath + u": ", 0), 0u);
  EXPECT_TRUE(f.ui.eventsOf("info").empty());
  EXPECT_EQ(f.rows().back(), errors[0].text);
}

TEST(SaveCommandTest, ConnectionTestMarksTheOperationAndClearsItWhenTheSearchDoesNotRun) {
  Fixture f("test");
  RecordingDataAccess access;
  std::vector<std::u16string> testLog;
  // Without a server the search does not run; the mark set for it is taken
  // back.
  f.save.startConnectionTest(
      {u"", u"db", u"", u"", providerNames()}, access, [&](const std::u16string& line) { testLog.push_back(line); },
      false);
  EXPECT_EQ(f.app.processRunning.load(), 0);
  EXPECT_TRUE(testLog.empty());
  // A server that answers: the first provider is taken.
  f.save.startConnectionTest(
      {u"srv", u"db", u"", u"", providerNames()}, access, [&](const std::u16string& line) { testLog.push_back(line); },
      false);
  EXPECT_EQ(f.app.processRunning.load(), 0);
  ASSERT_FALSE(testLog.empty());
  EXPECT_EQ(testLog.back().rfind(u"Connection Established with ", 0), 0u);
  EXPECT_EQ(f.app.exportOptions.provider, providerNames().front());
}
