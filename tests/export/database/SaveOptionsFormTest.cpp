/*
 * Tests the save-options dialog logic against an app object and a recording UI port. Choosing the
 * database, scripts or SQLite target, or an authentication mode, switches which controls are
 * enabled. accept checks the fields in a fixed order and stops at the first failure with one
 * message box, leaving app.exportOptions unchanged. On success it writes the target and settings
 * into app.exportOptions with exportMode 1, 2 or 3. A nonzero app.processRunning makes the buttons
 * refuse, and a database target is accepted only after startTest has run on that form.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "export/database/SaveOptionsForm.h"
#include "testing/TestFiles.h"

namespace {

// Keeps only the texts of "info" and "ask" events, in recorded order, so assertions see exactly
// the message boxes and yes/no questions the form raised and nothing else the port logged.
std::vector<std::u16string> boxes(const RecordingUiPort& ui) {
  std::vector<std::u16string> out;
  for (const auto& e : ui.events())
    if (e.kind == "info" || e.kind == "ask") out.push_back(e.text);
  return out;
}

// A database form with every field filled and a test run.
void fillDatabase(SaveOptionsForm& form, CKelvraTarnwellProjApp& app, RecordingUiPort& ui) {
  form.serverName = u"srv";
  form.databaseName = u"db";
  ProviderSearchRequest request;
  // Running startTest, even with an empty request and no provider found, is what marks the form as
  // tested; accept needs that mark for the database choice.
  ASSERT_TRUE(form.startTest(ui, request));
  // Resets the busy flag so that a later accept gets past the busy check and reaches the field
  // checks.
  app.processRunning = 0;
}

}  // namespace

TEST(SaveOptionsFormTest, ChoicesEnableTheirControls) {
  CKelvraTarnwellProjApp app;
  SaveOptionsForm form(app);
  SaveFormControls database;
  // SaveFormControls is compared as a whole, so every flag not set here must be false for the form
  // to match.
  database.serverList = database.testButton = database.testLog = database.databaseName = database.authRadios = true;
  SaveFormControls scripts;
  scripts.scriptFolder = scripts.browseButton = scripts.oneInsertPerRow = scripts.inlineLargeValues = true;

  // A new form starts on the database target with Windows authentication and schema plus data.
  EXPECT_EQ(form.choice(), SaveOptionsForm::Choice::Database);
  EXPECT_TRUE(form.windowsAuthentication());
  EXPECT_TRUE(form.schemaAndData());
  EXPECT_EQ(form.controls(), database);

  // SQL Server authentication adds only the login control to the database set.
  form.chooseSqlServerAuthentication();
  SaveFormControls withLogin = database;
  withLogin.login = true;
  EXPECT_EQ(form.controls(), withLogin);

  // Each choice selects Windows authentication again.
  form.chooseScripts();
  EXPECT_TRUE(form.windowsAuthentication());
  EXPECT_EQ(form.controls(), scripts);
  // SQL authentication chosen while on scripts does not survive the switch back, so the login
  // control is gone again.
  form.chooseSqlServerAuthentication();
  form.chooseDatabase();
  EXPECT_TRUE(form.windowsAuthentication());
  EXPECT_EQ(form.controls(), database);

  form.chooseSchemaOnly();
  EXPECT_FALSE(form.schemaAndData());
  form.chooseSchemaAndData();
  EXPECT_TRUE(form.schemaAndData());

  // Unlike the other fields, this option goes straight into app.exportOptions at once, without
  // waiting for accept.
  form.setUseExistingDatabase(true);
  EXPECT_TRUE(app.exportOptions.useExistingDatabase);
  form.setUseExistingDatabase(false);
  EXPECT_FALSE(app.exportOptions.useExistingDatabase);
}

// Each case gets a fresh app, port and form. Exactly one box and an exportMode still 0 show that
// accept stopped at the first failing check. The order is busy, then the test reminder, then
// database name, server, user name and password; for scripts, the folder is checked.
TEST(SaveOptionsFormTest, OkChecksInOrderAndKeepsTheDialogOpen) {
  struct Case {
    const char* name;
    std::function<void(SaveOptionsForm&, CKelvraTarnwellProjApp&, RecordingUiPort&)> setUp;
    std::u16string box;
  };
  const std::vector<Case> cases = {
      {"busy", [](SaveOptionsForm&, CKelvraTarnwellProjApp& app, RecordingUiPort&) { app.processRunning = 1; },
       u"Please wait for the running process."},
      // The reminder comes before the name checks, even with all filled.
      {"no test, all filled",
       [](SaveOptionsForm& f, CKelvraTarnwellProjApp&, RecordingUiPort&) {
         f.serverName = u"srv";
         f.databaseName = u"db";
       },
       kTestReminderText},
      {"no test, nothing filled", [](SaveOptionsForm&, CKelvraTarnwellProjApp&, RecordingUiPort&) {},
       kTestReminderText},
      {"database name before server",
       [](SaveOptionsForm& f, CKelvraTarnwellProjApp& app, RecordingUiPort& ui) {
         // With both names cleared, the database-name message is the one shown, so that check
         // comes before the server check.
         fillDatabase(f, app, ui);
         f.databaseName.clear();
         f.serverName.clear();
       },
       kEnterDatabaseNameText},
      {"server",
       [](SaveOptionsForm& f, CKelvraTarnwellProjApp& app, RecordingUiPort& ui) {
         fillDatabase(f, app, ui);
         f.serverName.clear();
       },
       kEnterServerNameText},
      {"user",
       [](SaveOptionsForm& f, CKelvraTarnwellProjApp& app, RecordingUiPort& ui) {
         fillDatabase(f, app, ui);
         // The password is filled but the user name is empty, so the user check fires before the
         // password check.
         f.chooseSqlServerAuthentication();
         f.password = u"pw";
       },
       kEnterUserNameText},
      {"password",
       [](SaveOptionsForm& f, CKelvraTarnwellProjApp& app, RecordingUiPort& ui) {
         fillDatabase(f, app, ui);
         f.chooseSqlServerAuthentication();
         f.userName = u"sa";
       },
       kEnterPasswordText},
      {"script folder", [](SaveOptionsForm& f, CKelvraTarnwellProjApp&, RecordingUiPort&) { f.chooseScripts(); },
       kEnterScriptPathText},
  };
  for (const Case& c : cases) {
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui;
    SaveOptionsForm form(app);
    c.setUp(form, app, ui);
    // Drops the events from setUp, which may have come from startTest, so only what accept shows
    // is compared.
    ui.clear();
    EXPECT_FALSE(form.accept(ui)) << c.name;
    EXPECT_EQ(boxes(ui), std::vector<std::u16string>{c.box}) << c.name;
    EXPECT_EQ(app.exportOptions.exportMode, 0) << c.name;
  }
}

// Both blocks share one app, so the second accept overwrites what the first stored.
TEST(SaveOptionsFormTest, AFailedTestStillAllowsOkAndTheLoginIsStoredOnlyWithSqlAuthentication) {
  CKelvraTarnwellProjApp app;
  // The old credentials are preset to show that accepting with Windows authentication empties them
  // rather than keeping them.
  app.exportOptions.password = u"old secret";
  app.exportOptions.userName = u"old";
  RecordingUiPort ui;
  {
    SaveOptionsForm form(app);
    // The test ran (and failed: nothing was found); the mark is all OK needs.
    fillDatabase(form, app, ui);
    EXPECT_TRUE(form.testRan());
    ui.clear();
    ASSERT_TRUE(form.accept(ui));
    EXPECT_TRUE(boxes(ui).empty());
    const ExportOptions& o = app.exportOptions;
    // exportMode 1 is the database target; authMode 1 comes with Windows authentication, and
    // dataMode 1 with the default schema and data.
    EXPECT_EQ(o.exportMode, 1);
    EXPECT_EQ(o.authMode, 1);
    EXPECT_EQ(o.serverName, u"srv");
    EXPECT_EQ(o.databaseName, u"db");
    EXPECT_TRUE(o.userName.empty());
    EXPECT_TRUE(o.password.empty());
    EXPECT_EQ(o.dataMode, 1);
  }
  {
    SaveOptionsForm form(app);
    fillDatabase(form, app, ui);
    form.chooseSqlServerAuthentication();
    form.userName = u"sa";
    form.password = u"pw";
    form.chooseSchemaOnly();
    form.addCollateClauses = true;
    form.skipKeysAndIndexes = true;
    // After the switch to SQL authentication with schema only, accept stores authMode 2, the
    // login, dataMode 2 and the two checkbox options.
    ASSERT_TRUE(form.accept(ui));
    const ExportOptions& o = app.exportOptions;
    EXPECT_EQ(o.authMode, 2);
    EXPECT_EQ(o.userName, u"sa");
    EXPECT_EQ(o.password, u"pw");
    EXPECT_EQ(o.dataMode, 2);
    EXPECT_TRUE(o.addCollateClauses);
    EXPECT_TRUE(o.skipKeysAndIndexes);
  }
  // A new dialog has not run a test.
  SaveOptionsForm fresh(app);
  EXPECT_FALSE(fresh.testRan());
}

TEST(SaveOptionsFormTest, ScriptChoiceSkipsServerFieldsAndTheMaxQuestionDecides) {
  // With the box checked, accept asks one yes/no question, and the answer alone decides the stored
  // allVariableAsMax; true becomes false on No.
  for (bool yes : {true, false}) {
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui;
    ui.yesNoAnswer = yes;
    SaveOptionsForm form(app);
    form.chooseScripts();
    form.scriptFolder = u"/out";
    form.oneInsertPerRow = true;
    form.inlineLargeValues = yes;
    form.allVariableAsMax = true;
    ASSERT_TRUE(form.accept(ui));
    EXPECT_EQ(boxes(ui), std::vector<std::u16string>{kAllMaxQuestionText});
    const ExportOptions& o = app.exportOptions;
    EXPECT_EQ(o.exportMode, 2);
    EXPECT_EQ(o.scriptFolder, u"/out");
    EXPECT_TRUE(o.oneInsertPerRow);
    EXPECT_EQ(o.inlineLargeValues, yes);
    EXPECT_EQ(o.allVariableAsMax, yes);
    // A scripts export stores exportMode 2 and leaves the server fields empty.
    EXPECT_TRUE(o.serverName.empty());
  }
  // Unchecked, nothing is asked and the option is cleared.
  CKelvraTarnwellProjApp app;
  // Preset to true so that the unchecked box can be seen to clear it.
  app.exportOptions.allVariableAsMax = true;
  RecordingUiPort ui;
  SaveOptionsForm form(app);
  form.chooseScripts();
  form.scriptFolder = u"/out";
  ASSERT_TRUE(form.accept(ui));
  EXPECT_TRUE(boxes(ui).empty());
  EXPECT_FALSE(app.exportOptions.allVariableAsMax);
}

TEST(SaveOptionsFormTest, ButtonsRefuseWhileAnOperationRuns) {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  SaveOptionsForm form(app);
  // While busy, startTest and mayBrowse each show the connection wait text, and mayCancel and
  // refillServers each show the running-process text, giving the four boxes in call order.
  app.processRunning = 1;
  ProviderSearchRequest request;
  EXPECT_FALSE(form.startTest(ui, request));
  EXPECT_FALSE(form.testRan());
  EXPECT_FALSE(form.mayBrowse(ui));
  EXPECT_FALSE(form.mayCancel(ui));
  std::vector<std::u16string> names{u"stale"};
  bool enumerated = false;
  EXPECT_FALSE(form.refillServers(
      ui, [&] { return enumerated = true, std::vector<std::u16string>{}; }, names));
  // The enumerator is never called while busy.
  EXPECT_FALSE(enumerated);
  EXPECT_EQ(boxes(ui), (std::vector<std::u16string>{kWaitForConnectionText, kWaitForConnectionText,
                                                    u"Please wait for the running process.",
                                                    u"Please wait for the running process."}));
  app.processRunning = 0;
  int runningDuring = -1;
  // When not busy, refillServers sets processRunning to 1 around the enumeration, sets it back to
  // 0 afterwards, and replaces the list, so the stale entry is gone.
  EXPECT_TRUE(form.refillServers(
      ui,
      [&] {
        runningDuring = app.processRunning.load();
        return std::vector<std::u16string>{u"A", u"B\\SQLEXPRESS"};
      },
      names));
  EXPECT_EQ(runningDuring, 1);
  EXPECT_EQ(app.processRunning.load(), 0);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"B\\SQLEXPRESS"}));

  // The test takes the login only with SQL Server authentication.
  form.serverName = u"srv";
  form.databaseName = u"db";
  form.userName = u"sa";
  form.password = u"pw";
  // With Windows authentication the request carries the server but empty user and password, even
  // though the form holds both.
  ASSERT_TRUE(form.startTest(ui, request));
  EXPECT_EQ(request.server, u"srv");
  EXPECT_TRUE(request.user.empty());
  EXPECT_TRUE(request.password.empty());
  form.chooseSqlServerAuthentication();
  // The same request object is filled again, now with the login.
  ASSERT_TRUE(form.startTest(ui, request));
  EXPECT_EQ(request.user, u"sa");
  EXPECT_EQ(request.password, u"pw");
}

TEST(SaveOptionsFormTest, FolderPickerTakesTrimmedExistingFolders) {
  // freshFolder gives an empty folder under the test work directory, so the picked path is sure to
  // exist.
  const auto dir = testfiles::freshFolder(std::filesystem::path(VANTREL_TEST_WORK_DIR) / "save-options-form", "pick");
  CKelvraTarnwellProjApp app;
  SaveOptionsForm form(app);
  // A path that does not exist is refused and leaves scriptFolder empty.
  EXPECT_FALSE(form.scriptFolderChosen(pathText(dir / "nope")));
  EXPECT_TRUE(form.scriptFolder.empty());
  // Leading spaces and a trailing tab are trimmed before the folder is checked and stored.
  EXPECT_TRUE(form.scriptFolderChosen(u"  " + pathText(dir) + u"\t"));
  EXPECT_EQ(form.scriptFolder, pathText(dir));
}

TEST(SaveOptionsFormTest, SqliteChoiceTakesOnlyItsOwnControls) {
  CKelvraTarnwellProjApp app;
  SaveOptionsForm form(app);
  // SQL authentication is set first to show that chooseSqlite resets it, as the other choices do.
  form.chooseSqlServerAuthentication();
  form.chooseSqlite();
  EXPECT_EQ(form.choice(), SaveOptionsForm::Choice::Sqlite);
  EXPECT_TRUE(form.windowsAuthentication());
  SaveFormControls sqlite;
  sqlite.sqlitePath = sqlite.sqliteBrowseButton = true;
  EXPECT_EQ(form.controls(), sqlite);
  // The two other choices keep theirs, without the SQLite file's.
  form.chooseScripts();
  EXPECT_FALSE(form.controls().sqlitePath);
  EXPECT_TRUE(form.controls().scriptFolder);
  form.chooseDatabase();
  EXPECT_FALSE(form.controls().sqliteBrowseButton);
  EXPECT_TRUE(form.controls().serverList);
}

TEST(SaveOptionsFormTest, SqliteFileChooserAddsTheExtensionAndRefusesFolders) {
  const auto dir =
      testfiles::freshFolder(std::filesystem::path(VANTREL_TEST_WORK_DIR) / "save-options-form", "sqlite-pick");
  CKelvraTarnwellProjApp app;
  SaveOptionsForm form(app);
  // An existing folder or a blank entry is refused, and sqlitePath stays empty.
  EXPECT_FALSE(form.sqlitePathChosen(pathText(dir)));
  EXPECT_FALSE(form.sqlitePathChosen(u"  "));
  EXPECT_TRUE(form.sqlitePath.empty());
  // A name without an extension is trimmed and gets ".sqlite" added: " dir/out " becomes
  // "dir/out.sqlite"; a name with its own extension, such as ".db", is kept.
  EXPECT_TRUE(form.sqlitePathChosen(u" " + pathText(dir / "out") + u" "));
  EXPECT_EQ(form.sqlitePath, pathText(dir / "out.sqlite"));
  EXPECT_TRUE(form.sqlitePathChosen(pathText(dir / "out.db")));
  EXPECT_EQ(form.sqlitePath, pathText(dir / "out.db"));
}

TEST(SaveOptionsFormTest, SqliteOkNeedsAFileInAFolderAndAsksBeforeReplacing) {
  const auto dir =
      testfiles::freshFolder(std::filesystem::path(VANTREL_TEST_WORK_DIR) / "save-options-form", "sqlite-ok");
  const auto existing = dir / "there.sqlite";
  // Writes three bytes so that a file is already present and accept must ask before replacing it.
  testfiles::writeAll(existing, {1, 2, 3});
  struct Case {
    const char* name;
    std::u16string path;
    bool answer;
    bool accepted;
    std::vector<std::u16string> boxes;
  };
  // The empty path, a folder and a file in a missing folder all get the same path prompt;
  // answering No to the replace question keeps the dialog open.
  const Case cases[] = {
      {"empty", u"", true, false, {kEnterSqlitePathText}},
      {"a folder", pathText(dir), true, false, {kEnterSqlitePathText}},
      {"in a missing folder", pathText(dir / "missing" / "x.sqlite"), true, false, {kEnterSqlitePathText}},
      {"new file", pathText(dir / "new.sqlite"), true, true, {}},
      {"existing, No", pathText(existing), false, false, {kReplaceSqliteFileText}},
      {"existing, Yes", pathText(existing), true, true, {kReplaceSqliteFileText}},
  };
  for (const Case& c : cases) {
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui;
    ui.yesNoAnswer = c.answer;
    SaveOptionsForm form(app);
    form.chooseSqlite();
    form.sqlitePath = c.path;
    form.chooseSchemaOnly();
    // Nothing in the file is declared with a length: the max question is
    // not asked.
    form.allVariableAsMax = true;
    EXPECT_EQ(form.accept(ui), c.accepted) << c.name;
    EXPECT_EQ(boxes(ui), c.boxes) << c.name;
    const ExportOptions& o = app.exportOptions;
    // exportMode 3 is the SQLite target; on refusal it stays 0.
    EXPECT_EQ(o.exportMode, c.accepted ? 3 : 0) << c.name;
    if (!c.accepted) continue;
    EXPECT_EQ(o.sqlitePath, c.path) << c.name;
    // The replace flag is set only when the file already existed and the user agreed.
    EXPECT_EQ(o.replaceSqliteFile, std::filesystem::exists(pathOf(c.path))) << c.name;
    EXPECT_EQ(o.dataMode, 2) << c.name;
    // Checked on the form, but stored as false, since no question was asked.
    EXPECT_FALSE(o.allVariableAsMax) << c.name;
  }
  // The file that was there is untouched by the dialog.
  EXPECT_EQ(testfiles::readAll(existing), (std::vector<std::uint8_t>{1, 2, 3}));
}
