#include "workflow/SaveCommand.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "export/database/RecordingDataAccess.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"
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
  for (int mode : {0, 3, 1}) {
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

TEST(SaveCommandTest, ConnectionTestMarksTheOperationAndClearsItWhenTheSearchDoesNotRun) {
  Fixture f("test");
  RecordingDataAccess access;
  std::vector<std::u16string> testLog;
  // Without a server the search does not run; the mark set for it is taken
  // back.
  f.save.startConnectionTest({u"", u"db", u"", u"", providerNames()}, access,
                             [&](const std::u16string& line) { testLog.push_back(line); }, false);
  EXPECT_EQ(f.app.processRunning.load(), 0);
  EXPECT_TRUE(testLog.empty());
  // A server that answers: the first provider is taken.
  f.save.startConnectionTest({u"srv", u"db", u"", u"", providerNames()}, access,
                             [&](const std::u16string& line) { testLog.push_back(line); }, false);
  EXPECT_EQ(f.app.processRunning.load(), 0);
  ASSERT_FALSE(testLog.empty());
  EXPECT_EQ(testLog.back().rfind(u"Connection Established with ", 0), 0u);
  EXPECT_EQ(f.app.exportOptions.provider, providerNames().front());
}
