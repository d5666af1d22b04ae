// The ribbon's commands end to end: Open through its settings dialog, Stop,
// Save through its options dialog (scripts, the database choice and the
// SQLite file), Save CSV, Save and Load Snapshot.

#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "ShellTestSupport.h"
#include "export/database/RecordingDataAccess.h"
#include "shell/CKelvraFileSettingDlg.h"
#include "shell/CKelvraStatic.h"
#include "shell/CKelvraToolsSaveDlg.h"
#include "shell/COutputWnd.h"
#include "shell/CRibbonBar.h"
#include "shell/ObjectTreeModel.h"
#include "shell/UiCallQueue.h"
#include "testing/DemoDatabase.h"

using shelltest::FakeBoxes;

namespace {

struct Frame {
  CKelvraTarnwellProjApp app;
  FakeBoxes boxes;
  RecordingDataAccess access;
  std::unique_ptr<CMainFrame> frame;
  std::vector<QUrl> urls;

  Frame() {
    app.loadCollationMap();
    MainFrameOptions options;
    options.boxes = &boxes;
    options.openUrl = [this](const QUrl& url) { urls.push_back(url); };
    options.showSplash = false;
    options.dataAccess = &access;
    frame = std::make_unique<CMainFrame>(app, options);
    frame->enumerateServers = [] { return std::vector<std::u16string>{u"alpha", u"beta\\SQLEXPRESS"}; };
    frame->resize(1200, 800);
    frame->show();
  }
  // Open through the settings dialog, as a user fills it.
  void open(const std::filesystem::path& file, const std::filesystem::path& logs, bool advanced = false) {
    frame->runOpenDialog = [=](CKelvraFileSettingDlg& dlg) {
      dlg.chooseDataFile = [=] { return QString::fromStdString(file.string()); };
      dlg.chooseLogFolder = [=] { return QString::fromStdString(logs.string()); };
      dlg.dataFileButton()->click();
      dlg.logFolderButton()->click();
      if (advanced) dlg.modeList()->setCurrentIndex(1);
      dlg.okButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    frame->runCommand(kCmdOpen);
  }
  TreeNode node(const QStringList& labels) {
    const ObjectTree& tree = frame->workspace().browser.tree.model;
    TreeNode at = tree.children(kNoNode).front();
    for (const QString& l : labels) {
      TreeNode found = kNoNode;
      for (TreeNode c : tree.children(at))
        if (qt(tree.label(c)) == l) found = c;
      if (found == kNoNode) return kNoNode;
      at = found;
    }
    return at;
  }
  QStringList outputLines() const { return frame->outputPane()->lines(); }
};

std::filesystem::path writeDemo(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "demo.mdf";
  synth::DatabaseBuilder builder(synth::demoDatabase());
  if (!builder.build().writeTo(path)) return {};
  return path;
}

std::map<std::string, std::string> filesUnder(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[std::filesystem::relative(e.path(), root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// Every label of the tree, depth first, indented by depth.
QStringList treeLabels(const ObjectTree& tree) {
  QStringList out;
  std::function<void(TreeNode, int)> walk = [&](TreeNode n, int depth) {
    for (TreeNode c : tree.children(n)) {
      out << QString(depth, QLatin1Char(' ')) + qt(tree.label(c));
      walk(c, depth + 1);
    }
  };
  walk(kNoNode, 0);
  return out;
}

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class SaveCommandsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { shelltest::isolateSettings(shelltest::workFolder("settings-save")); }

  void openThroughTheDialogRunsTheScanAndStopEndsIt() {
    const auto folder = shelltest::workFolder("open-stop");
    const auto shop = shelltest::writeShop(folder);
    std::filesystem::create_directories(folder / "logs");
    Frame f;
    // The run is held before its tree is built until Stop was pressed, so
    // it is surely running then.
    std::atomic<bool> stopped{false};
    const std::function<bool()> buildTree = f.frame->workspace().buildTree;
    f.frame->workspace().buildTree = [&stopped, buildTree] {
      while (!stopped.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return buildTree();
    };
    f.open(shop, folder / "logs", true);
    QCOMPARE(f.app.processRunning.load(), 1);
    QCOMPARE(qt(f.app.logFolder), QString::fromStdString((folder / "logs").string()) + QLatin1Char('/'));
    f.frame->runCommand(kCmdStop);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Are you sure to stop the running process?")});
    QCOMPARE(f.app.processRunning.load(), 0);
    stopped = true;
    SHELL_WAIT_IDLE(*f.frame);
    f.frame->workspace().buildTree = buildTree;
    QVERIFY(f.outputLines().contains(QStringLiteral("Advanced mode is selected for file recovery.")));
    QVERIFY(QFileInfo(qt(f.app.logFilePath)).absolutePath() ==
            QFileInfo(QString::fromStdString((folder / "logs").string())).absoluteFilePath());

    // A new run after the stopped one works as any run.
    f.boxes.boxes.clear();
    f.open(shop, folder / "logs");
    SHELL_WAIT_IDLE(*f.frame);
    QVERIFY(f.boxes.shown(QString::fromUtf16(u"扫描文件顺利完成。")));
    QVERIFY(f.outputLines().contains(QStringLiteral("Standard mode is selected for file recovery.")));
    QVERIFY(f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), QStringLiteral("Orders")}) != kNoNode);

    // Closing the dialog starts nothing and keeps the tree.
    f.frame->runOpenDialog = [](CKelvraFileSettingDlg& dlg) {
      dlg.closeButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    const QStringList before = treeLabels(f.frame->workspace().browser.tree.model);
    f.frame->runCommand(kCmdOpen);
    QCOMPARE(f.app.processRunning.load(), 0);
    QCOMPARE(treeLabels(f.frame->workspace().browser.tree.model), before);
  }

  void saveWithNothingCheckedShowsNoDialog() {
    const auto folder = shelltest::workFolder("save-nothing");
    const auto shop = shelltest::writeShop(folder);
    Frame f;
    f.open(shop, folder);
    SHELL_WAIT_IDLE(*f.frame);
    f.boxes.boxes.clear();
    bool shown = false;
    f.frame->runSaveDialog = [&](CKelvraToolsSaveDlg&) { return shown = true; };
    f.frame->runCommand(kCmdSave);
    QVERIFY(!shown);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Please select folder to save the database")});
  }

  void saveDialogSwitchesItsControlsAndChecksInOrder() {
    const auto folder = shelltest::workFolder("save-dialog");
    Frame f;
    CKelvraToolsSaveDlg dlg(f.app, f.frame->workspace().ui());
    dlg.enumerateServers = [] { return std::vector<std::u16string>{u"alpha", u"beta"}; };
    dlg.refillServers();
    dlg.show();
    QCOMPARE(dlg.serverList()->count(), 2);
    QCOMPARE(dlg.serverList()->currentText(), QStringLiteral("alpha"));
    QVERIFY(dlg.databaseChoice()->isChecked());
    QVERIFY(!dlg.scriptsChoice()->isChecked());
    QVERIFY(dlg.schemaAndDataBox()->isChecked());
    QVERIFY(!dlg.schemaOnlyBox()->isChecked());
    QCOMPARE(dlg.passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.testButton()->text(), QStringLiteral("Test Database Connection"));
    QCOMPARE(dlg.testLog()->horizontalHeaderItem(0)->text(), QStringLiteral("Test Log"));
    QCOMPARE(dlg.testLog()->columnWidth(0), 1500);

    auto enabled = [&] {
      return QList<bool>{
          dlg.serverList()->isEnabled(),   dlg.testButton()->isEnabled(),   dlg.testLog()->isEnabled(),
          dlg.databaseEdit()->isEnabled(), dlg.windowsRadio()->isEnabled(), dlg.sqlServerRadio()->isEnabled(),
          dlg.userEdit()->isEnabled(),     dlg.passwordEdit()->isEnabled(), dlg.scriptFolderEdit()->isEnabled(),
          dlg.browseButton()->isEnabled(), dlg.oneInsertBox()->isEnabled(), dlg.inlineLargeBox()->isEnabled()};
    };
    const QList<bool> database = {true, true, true, true, true, true, false, false, false, false, false, false};
    const QList<bool> scripts = {false, false, false, false, false, false, false, false, true, true, true, true};
    QCOMPARE(enabled(), database);
    dlg.sqlServerRadio()->click();
    QVERIFY(dlg.userEdit()->isEnabled() && dlg.passwordEdit()->isEnabled());
    QVERIFY(!dlg.windowsRadio()->isChecked());
    dlg.scriptsChoice()->click();
    QCOMPARE(enabled(), scripts);
    QVERIFY(dlg.windowsRadio()->isChecked());
    QVERIFY(!dlg.databaseChoice()->isChecked());
    // A second click on the checked choice keeps it checked.
    dlg.scriptsChoice()->click();
    QVERIFY(dlg.scriptsChoice()->isChecked());
    dlg.databaseChoice()->click();
    QCOMPARE(enabled(), database);
    dlg.schemaOnlyBox()->click();
    QVERIFY(dlg.schemaOnlyBox()->isChecked() && !dlg.schemaAndDataBox()->isChecked());
    dlg.schemaAndDataBox()->click();
    QVERIFY(!dlg.schemaOnlyBox()->isChecked() && dlg.schemaAndDataBox()->isChecked());
    dlg.useExistingBox()->click();
    QVERIFY(f.app.exportOptions.useExistingDatabase);
    dlg.useExistingBox()->click();
    QVERIFY(!f.app.exportOptions.useExistingDatabase);

    // The test reminder comes before the name checks.
    dlg.okButton()->click();
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral(
                 "Please click \"Test Database Connection button\" to check database connection successfully.")});
    QVERIFY(dlg.isVisible());
    // With the script choice the server fields are not looked at.
    f.boxes.boxes.clear();
    dlg.scriptsChoice()->click();
    dlg.okButton()->click();
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Please enter valid path to save SQL scripts.")});
    // The folder picker takes an existing folder; "No" to the max question
    // leaves the option off.
    dlg.chooseFolder = [&] { return QString::fromStdString(folder.string()); };
    dlg.browseButton()->click();
    QCOMPARE(dlg.scriptFolderEdit()->text(), QString::fromStdString(folder.string()));
    dlg.allMaxBox()->setChecked(true);
    dlg.inlineLargeBox()->setChecked(true);
    f.boxes.boxes.clear();
    f.boxes.answers = {false};
    dlg.okButton()->click();
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("All variable length types will be saved as max")});
    QCOMPARE(dlg.result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(f.app.exportOptions.exportMode, 2);
    QVERIFY(!f.app.exportOptions.allVariableAsMax);
    QVERIFY(f.app.exportOptions.inlineLargeValues);
  }

  void aFailedConnectionTestStillAllowsOkAndThePasswordStaysHidden() {
    const auto folder = shelltest::workFolder("save-test");
    const auto shop = shelltest::writeShop(folder);
    const QString secret = QStringLiteral("Pa55-s3cret!");
    Frame f;
    // Every connection fails, as a server that does not answer; the first
    // attempt is held until the test lets it go, so the search is surely
    // running when OK is pressed.
    std::atomic<bool> letGo{false};
    f.access.answer = [&letGo](const RecordingDataAccess::Call& call) {
      while (call.what == "open" && !letGo.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return call.what == "open" ? DbError::of(DbErrorCode::Other, u"Login failed for user 'sa'.") : DbError::ok();
    };
    f.open(shop, folder);
    SHELL_WAIT_IDLE(*f.frame);
    f.frame->workspace().browser.tree.model.setChecked(
        f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), QStringLiteral("Notes")}), true);
    f.boxes.boxes.clear();
    QStringList testLog;
    bool okRefusedWhileTesting = false;
    QString firstServer;
    bool passwordHidden = false;
    bool testEnded = false;
    f.frame->runSaveDialog = [&](CKelvraToolsSaveDlg& dlg) {
      firstServer = dlg.serverList()->currentText();
      dlg.databaseEdit()->setText(QStringLiteral("Target"));
      dlg.sqlServerRadio()->click();
      dlg.userEdit()->setText(QStringLiteral("sa"));
      QTest::keyClicks(dlg.passwordEdit(), secret);
      passwordHidden = dlg.passwordEdit()->displayText() != secret && dlg.passwordEdit()->text() == secret;
      dlg.testButton()->click();
      // The search runs on the worker; OK and Cancel wait for it.
      dlg.okButton()->click();
      okRefusedWhileTesting = dlg.result() != QDialog::Accepted && f.app.processRunning.load() == 1;
      letGo = true;
      testEnded = QTest::qWaitFor([&] { return f.app.processRunning.load() == 0; }, shelltest::kHangMs);
      f.frame->callQueue().drain();
      testLog = dlg.testLogLines();
      dlg.okButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    f.frame->runCommand(kCmdSave);
    SHELL_WAIT_IDLE(*f.frame);
    QVERIFY(testEnded);
    QVERIFY(okRefusedWhileTesting);
    QVERIFY(passwordHidden);
    QCOMPARE(firstServer, QStringLiteral("alpha"));
    QVERIFY(f.boxes.shown(QStringLiteral("Please wait for the running process.")));
    QVERIFY(testLog.last().startsWith(QStringLiteral("Connection could not be Established.")));
    QVERIFY(f.boxes.texts().contains(testLog.last()));
    QCOMPARE(f.app.exportOptions.exportMode, 1);
    QCOMPARE(f.app.exportOptions.authMode, 2);
    QVERIFY(f.outputLines().contains(QStringLiteral("Saving process started. ")));
    // The connection attempts carried the password; nothing a user or a
    // file can read does.
    QVERIFY(!f.access.callsOf("open").empty());
    QCOMPARE(qt(f.access.callsOf("open").front().password), secret);
    for (const QString& line : f.outputLines() + testLog + f.boxes.texts())
      QVERIFY2(!line.contains(secret), qPrintable(line));
    QFile log(qt(f.app.logFilePath));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    QVERIFY(
        !QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2).contains(secret));
    QSettings().sync();
    QFile store(QSettings().fileName());
    if (store.open(QIODevice::ReadOnly)) QVERIFY(!store.readAll().contains(secret.toUtf8()));
    // The export is over: the password is not kept.
    QVERIFY(f.app.exportOptions.password.empty());
  }

  void aWorkingConnectionTestLeadsToTheLiveExport() {
    const auto folder = shelltest::workFolder("save-database");
    const auto shop = shelltest::writeShop(folder);
    Frame f;
    f.open(shop, folder);
    SHELL_WAIT_IDLE(*f.frame);
    f.frame->workspace().browser.tree.model.setChecked(
        f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), QStringLiteral("Notes")}), true);
    f.boxes.boxes.clear();
    QStringList testLog;
    bool ended = false;
    f.frame->runSaveDialog = [&](CKelvraToolsSaveDlg& dlg) {
      dlg.databaseEdit()->setText(QStringLiteral("Target"));
      dlg.useExistingBox()->click();
      dlg.testButton()->click();
      ended = QTest::qWaitFor([&] { return f.app.processRunning.load() == 0; }, shelltest::kHangMs);
      f.frame->callQueue().drain();
      testLog = dlg.testLogLines();
      dlg.okButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    f.frame->runCommand(kCmdSave);
    SHELL_WAIT_IDLE(*f.frame);
    QVERIFY(ended);
    QVERIFY(!testLog.isEmpty());
    QCOMPARE(testLog.last(), QStringLiteral("Connection Established with SQLNCLI Provider."));
    QVERIFY(
        f.boxes.shown(QStringLiteral("Database connection established successfully with SQLNCLI Provider, click "
                                     "\"OK\" button to continue the saving process.")));
    QCOMPARE(qt(f.app.exportOptions.serverName), QStringLiteral("alpha"));
    QVERIFY(f.app.exportOptions.useExistingDatabase);
    QVERIFY(f.boxes.shown(QStringLiteral("Saving process completed.")));
    // The rows of the checked table went to the server, no other table's.
    QCOMPARE(f.access.callsOf("rs.addNew").size(), static_cast<std::size_t>(3));
    for (const auto& call : f.access.callsOf("rs.open")) QCOMPARE(qt(call.text), QStringLiteral("Notes"));
  }

  // The third choice beside the two of the dialog: chosen, it asks for the
  // file at once and takes only its own controls; OK writes the checked
  // tables into that SQLite file on the worker.
  void sqliteChoiceWritesTheCheckedTablesToAFile() {
    const auto folder = shelltest::workFolder("save-sqlite");
    const auto shop = shelltest::writeShop(folder);
    const auto target = folder / "out" / "shop.sqlite";
    std::filesystem::create_directories(target.parent_path());
    Frame f;
    f.open(shop, folder);
    SHELL_WAIT_IDLE(*f.frame);
    ObjectTree& tree = f.frame->workspace().browser.tree.model;
    for (const QString& name : {QStringLiteral("Orders"), QStringLiteral("Notes")})
      tree.setChecked(f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), name}), true);
    f.boxes.boxes.clear();
    QStringList choices;
    int asked = 0;
    QString shownPath;
    QList<bool> enabled;
    QList<bool> checked;
    bool pathFieldAtStart = true;
    f.frame->runSaveDialog = [&](CKelvraToolsSaveDlg& dlg) {
      choices = {dlg.databaseChoice()->text(), dlg.scriptsChoice()->text(), dlg.sqliteChoice()->text()};
      pathFieldAtStart = dlg.sqlitePathEdit()->isEnabled();
      // The chooser answers a name without extension: ".sqlite" is added.
      dlg.chooseSqliteFile = [&] {
        ++asked;
        return QString::fromStdString((target.parent_path() / "shop").string());
      };
      dlg.sqliteChoice()->click();
      shownPath = dlg.sqlitePathEdit()->text();
      enabled = {dlg.sqlitePathEdit()->isEnabled(),   dlg.sqliteBrowseButton()->isEnabled(),
                 dlg.scriptFolderEdit()->isEnabled(), dlg.serverList()->isEnabled(),
                 dlg.testButton()->isEnabled(),       dlg.userEdit()->isEnabled()};
      checked = {dlg.databaseChoice()->isChecked(), dlg.scriptsChoice()->isChecked(), dlg.sqliteChoice()->isChecked()};
      // No connection test is asked for: OK goes straight on.
      dlg.okButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    f.frame->runCommand(kCmdSave);
    SHELL_WAIT_IDLE(*f.frame);
    QCOMPARE(choices, (QStringList{QStringLiteral("Save into a SQL Server database"),
                                   QStringLiteral("Save as SQL scripts"), QStringLiteral("SQLite database file")}));
    QVERIFY(!pathFieldAtStart);
    QCOMPARE(asked, 1);
    QCOMPARE(shownPath, QString::fromStdString(target.string()));
    QCOMPARE(enabled, (QList<bool>{true, true, false, false, false, false}));
    QCOMPARE(checked, (QList<bool>{false, false, true}));
    QCOMPARE(f.app.exportOptions.exportMode, 3);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Writing SQLite database file has completed.")});
    const QStringList lines = f.outputLines();
    QVERIFY(lines.contains(QStringLiteral("Saving process started. ")));
    QVERIFY(lines.contains(QStringLiteral("Writing SQLite database file ") + shownPath));
    QVERIFY(lines.contains(QStringLiteral("Orders: 2500 rows")));
    QVERIFY(lines.contains(QStringLiteral("Notes: 3 rows")));

    // The file holds the checked tables, every row, and no other table.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(target.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto texts = [db](const char* sql) {
      QStringList out;
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return QStringList{QStringLiteral("error")};
      while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
      sqlite3_finalize(stmt);
      return out;
    };
    QCOMPARE(texts("select name from sqlite_master where type = 'table' and name not like '\\_%' escape '\\' "
                   "order by name"),
             (QStringList{QStringLiteral("Notes"), QStringLiteral("Orders")}));
    QCOMPARE(texts("select count(*) || ' ' || min(id) || ' ' || max(id) from Orders"),
             QStringList{QStringLiteral("2500 1 2500")});
    QCOMPARE(texts("select name from Orders where id = 1001"), QStringList{QString::fromUtf16(u"订单 1001")});
    QCOMPARE(texts("select text from Notes"),
             (QStringList{QString::fromUtf16(u"Привет"), QString::fromUtf16(u"Γειά"), QString::fromUtf16(u"مرحبا")}));
    sqlite3_close(db);
  }

  void helpOpensTheReadme() {
    Frame f;
    f.frame->runCommand(kCmdHelp);
    QCOMPARE(f.urls.size(), static_cast<std::size_t>(1));
    QVERIFY(f.urls.front().toString().endsWith(QStringLiteral("README.md")) ||
            f.urls.front().scheme().startsWith(QStringLiteral("http")));
  }

  void scriptsSavedFromTheGuiMatchTheCommandLine() {
    const auto folder = shelltest::workFolder("save-scripts");
    const auto demo = writeDemo(folder);
    QVERIFY(!demo.empty());
    const auto guiOut = folder / "gui";
    const auto cliOut = folder / "cli";
    std::filesystem::create_directories(guiOut);
    std::filesystem::create_directories(cliOut);
    Frame f;
    f.open(demo, folder);
    SHELL_WAIT_IDLE(*f.frame);
    ObjectTree& tree = f.frame->workspace().browser.tree.model;
    for (const QString& name : {QStringLiteral("Customers"), QStringLiteral("Products")}) {
      const TreeNode n = f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), name});
      QVERIFY(n != kNoNode);
      tree.setChecked(n, true);
    }
    f.boxes.boxes.clear();
    f.frame->runSaveDialog = [&](CKelvraToolsSaveDlg& dlg) {
      dlg.scriptsChoice()->click();
      dlg.scriptFolderEdit()->setText(QString::fromStdString(guiOut.string()));
      dlg.okButton()->click();
      return dlg.result() == QDialog::Accepted;
    };
    f.frame->runCommand(kCmdSave);
    QVERIFY(f.frame->ribbon() != nullptr);
    SHELL_WAIT_IDLE(*f.frame);
    QVERIFY(f.boxes.shown(QStringLiteral("Writing script has completed for selected database.")));
    const QStringList lines = f.outputLines();
    QVERIFY(lines.contains(QStringLiteral("Saving process started. ")));
    QVERIFY(lines.filter(QStringLiteral("Writing script has completed")).size() == 1);

    // The command line program built beside this test.
    const QString cliProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/vantrelsql-cli");
    if (!QFileInfo::exists(cliProgram)) QSKIP("vantrelsql-cli is not built beside the test");
    QProcess cli;
    cli.start(cliProgram, {QStringLiteral("export-scripts"), QString::fromStdString(demo.string()),
                           QString::fromStdString(cliOut.string()), QStringLiteral("--tables"),
                           QStringLiteral("Customers,Products")});
    QVERIFY(cli.waitForFinished(shelltest::kHangMs));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    const auto gui = filesUnder(guiOut);
    const auto reference = filesUnder(cliOut);
    QVERIFY(gui.size() > 3);
    QStringList guiNames, cliNames;
    for (const auto& [name, bytes] : gui) guiNames << QString::fromStdString(name);
    for (const auto& [name, bytes] : reference) cliNames << QString::fromStdString(name);
    QCOMPARE(guiNames, cliNames);
    QVERIFY(guiNames.filter(QStringLiteral("Customers")).size() > 0);
    QVERIFY(guiNames.filter(QStringLiteral("Orders")).isEmpty());
    for (const auto& [name, bytes] : gui) {
      // Where each result came from differs: the command, the times.
      if (name.ends_with("recovery.json")) continue;
      QVERIFY2(bytes == reference.at(name), name.c_str());
    }
  }

  void saveCsvWritesThePageOnScreen() {
    const auto folder = shelltest::workFolder("save-csv");
    const auto shop = shelltest::writeShop(folder);
    Frame f;
    f.open(shop, folder);
    SHELL_WAIT_IDLE(*f.frame);
    const TreeNode orders = f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), QStringLiteral("Orders")});
    f.frame->treeLabelClicked(orders);
    SHELL_WAIT_IDLE(*f.frame);
    f.frame->nextRecords();
    SHELL_WAIT_IDLE(*f.frame);
    const auto csv = folder / "page.csv";
    QString proposed;
    bool forSave = false;
    f.frame->chooseFile = [&](const QString&, const QString&, bool forSaving, const QString& name) {
      forSave = forSaving;
      proposed = name;
      return QString::fromStdString(csv.string());
    };
    f.boxes.boxes.clear();
    f.frame->runCommand(kCmdSaveCsv);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("File saved successfully.")});
    QVERIFY(forSave);
    QCOMPARE(proposed, QStringLiteral("Orders_Page2 - [1000](1001-2000) Records"));
    const std::string bytes = readAll(csv);
    QVERIFY(bytes.size() > 4);
    QVERIFY(!(bytes[0] == '\xff' && bytes[1] == '\xfe'));
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), static_cast<qsizetype>(bytes.size() / 2));
    const QStringList rows = text.split(QStringLiteral("\r\n"));
    QCOMPARE(rows.size(), 1002);  // header, 1000 rows, the empty piece after the last line end
    QCOMPARE(rows[0], QStringLiteral("id,name"));
    QCOMPARE(rows[1], QString::fromUtf16(u"1001,订单 1001"));
    QCOMPARE(rows[1000], QString::fromUtf16(u"2000,订单 2000"));

    // Nothing selected in the tree: its own message.
    Frame empty;
    empty.frame->runCommand(kCmdSaveCsv);
    QCOMPARE(empty.boxes.texts(),
             QStringList{QStringLiteral("Please select the table from tree which you want to save")});
  }

  void saveSnapshotThenLoadItGivesTheSameTree() {
    const auto folder = shelltest::workFolder("snapshot");
    const auto shop = shelltest::writeShop(folder);
    const auto snapshot = folder / "shop.MDBVNT";
    Frame f;
    f.open(shop, folder);
    SHELL_WAIT_IDLE(*f.frame);
    const QStringList before = treeLabels(f.frame->workspace().browser.tree.model);
    QVERIFY(before.size() > 5);
    f.frame->chooseFile = [&](const QString&, const QString& filter, bool, const QString&) {
      return filter.contains(QStringLiteral("MDBVNT")) ? QString::fromStdString(snapshot.string()) : QString();
    };
    f.boxes.boxes.clear();
    f.frame->runCommand(kCmdSaveSnapshot);
    const QString saved =
        QStringLiteral("Snapshot Saved successfully in path ") + QString::fromStdString(snapshot.string());
    QCOMPARE(f.boxes.texts(), QStringList{saved});
    QVERIFY(f.outputLines().contains(saved));

    Frame other;
    other.frame->chooseFile = f.frame->chooseFile;
    other.frame->runCommand(kCmdLoadSnapshot);
    SHELL_WAIT_IDLE(*other.frame);
    QVERIFY(other.boxes.shown(QString::fromUtf16(u"扫描文件顺利完成。")));
    QCOMPARE(treeLabels(other.frame->workspace().browser.tree.model), before);
  }
};

QTEST_MAIN(SaveCommandsTest)
#include "SaveCommandsTest.moc"
