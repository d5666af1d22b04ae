#include "workflow/Workspace.h"

#include "catalog/ModuleTexts.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "snapshot/SnapshotFile.h"
#include "workflow/EngineEntry.h"

const std::u16string kPleaseWaitText = u"Please wait for the running process.";
const std::u16string kScanTerminatedText = u"扫描过程终止";
const std::u16string kNotSqlDatabaseText = u"文件不是SQL数据库或者损坏及其严重,请选择正确的MDF文件。";
const std::u16string kScanCompletedCaption = u"Scanning completed for selected mdf file";
const std::u16string kScanCompletedBoxText = u"扫描文件顺利完成。";
const std::u16string kStopQuestionText = u"Are you sure to stop the running process?";

Workspace::Workspace(CKelvraTarnwellProjApp& app, UiPort& ui) : browser(app, ui), app_(app), ui_(ui) {
  clearViews = [this] { browser.clear(); };
  buildTree = [this] {
    const std::u16string path = app_.snapshotMode == 1 ? app_.snapshotDataPath : workspaceFilePath;
    return browser.buildTree(path, *engineHolder.databaseFile, *engineHolder.catalog, advancedMode != 0);
  };
}

Workspace::~Workspace() {
  // A worker still running borrows this workspace: ask it to stop and wait.
  // Once it has ended the request has no target any more.
  if (app_.processRunning == 1) app_.stopRequested = 1;
  gate_.waitIdle();
  app_.stopRequested = 0;
}

void Workspace::line(const std::u16string& text) { app_.appendOutputLine(ui_, text); }

bool Workspace::startOpen(bool runOnWorker) {
  if (app_.processRunning == 1) {
    ui_.infoBox(kPleaseWaitText);
    return false;
  }
  // A stopped worker may still be finishing: the new run must not reset what
  // it still uses.
  gate_.waitIdle();
  app_.processRunning = 1;
  workspaceFilePath = app_.dataFilePath;
  if (clearViews) clearViews();
  ui_.setCaptionText(workspaceFilePath);
  ui_.showProgress(true);
  app_.openLogFile(app_.logFolder);
  line(workspaceFilePath + u" File is selected for recovery....");
  app_.snapshotMode = 0;
  resetWorkspace();
  if (runOnWorker)
    gate_.start([this] { runScan(); });
  else
    gate_.runHere([this] { runScan(); });
  return true;
}

bool Workspace::startSnapshotRun(const std::u16string& snapshotPath, const std::u16string& logFolderForSnapshot,
                                 bool runOnWorker, const std::u16string& dataPathOverride) {
  if (app_.processRunning == 1) {
    ui_.infoBox(kPleaseWaitText);
    return false;
  }
  gate_.waitIdle();
  app_.processRunning = 1;
  app_.openLogFile(logFolderForSnapshot);
  snapshotMapLoader = [this, snapshotPath](DatabaseFile& file) { return loadSnapshotMaps(snapshotPath, file, ui_); };
  loadSnapshotSettings(snapshotPath, app_);
  if (!dataPathOverride.empty()) app_.snapshotDataPath = dataPathOverride;
  app_.snapshotMode = 1;
  if (runOnWorker)
    gate_.start([this] { runScan(); });
  else
    gate_.runHere([this] { runScan(); });
  return true;
}

bool Workspace::saveSnapshotCommand(const std::u16string& snapshotPath) {
  if (app_.processRunning == 1) {
    ui_.infoBox(kPleaseWaitText);
    return false;
  }
  line(u"Saving Snapshot..Please wait....");
  app_.processRunning = 1;
  const DatabaseFile* file = engineHolder.databaseFile.get();
  const std::u16string dataPath = app_.snapshotMode == 1 ? app_.snapshotDataPath : workspaceFilePath;
  OutputError error;
  bool saved = file != nullptr && file->opened &&
               saveSnapshot(snapshotPath, dataPath, engineHolder.scanMode, app_, *file, &error);
  std::u16string text = saved ? u"Snapshot Saved successfully in path " + snapshotPath : u"Snapshot cannot be saved.";
  // The system's reason, when a write is what failed.
  if (!saved && !error.reason.empty())
    text += u"\n" + wide::fromUtf8(error.path) + u": " + wide::fromUtf8(error.reason);
  line(text);
  ui_.infoBox(text);
  app_.processRunning = 0;
  return saved;
}

void Workspace::failRun(bool withBox, const std::u16string& text) {
  if (clearViews) clearViews();
  app_.processRunning = 0;
  ui_.showProgress(false);
  line(text);
  if (withBox) ui_.infoBox(text);
}

int Workspace::runScan() {
  app_.LegacyLayout = 0;
  resetWorkspace();
  app_.resetDefaultCollation();

  const std::u16string path = app_.snapshotMode == 1 ? app_.snapshotDataPath : workspaceFilePath;
  if (!path.empty()) line(u"Browse File Path:\t" + path + u"\r\n");

  if (app_.advancedRecovery()) {
    line(u"Advanced mode is selected for file recovery.");
    engineHolder.scanMode = 1;
    advancedMode = 1;
  } else {
    line(u"Standard mode is selected for file recovery.");
    engineHolder.scanMode = 0;
    advancedMode = 0;
  }
  line(u"Scanning of file starts...");

  const MapLoader loader = app_.snapshotMode == 1 ? snapshotMapLoader : MapLoader{};
  const bool entered = runEngineEntry(path, engineHolder, app_, ui_, loader);
  // What the open and the catalog met in the file as a whole (a torn tail,
  // catalog pages whose header ids disagree) belongs in the run's report.
  if (engineHolder.databaseFile) engineHolder.databaseFile->findings.forwardTo(damage);
  if (!entered) {
    failRun(true, kScanTerminatedText);
    return 0;
  }

  Catalog& catalog = *engineHolder.catalog;
  if (catalog.objects.empty()) {
    failRun(false, kNotSqlDatabaseText);
    return 0;
  }

  if (app_.versionText.empty()) {
    app_.versionText = u"Database version: Unknown SQL Version";
    line(app_.versionText);
  } else {
    line(u"Database version: " + app_.versionText);
  }
  if (app_.collationName.empty()) app_.collationName = u"Unknown Collation";
  line(u"Collation Type: " + app_.collationName);

  if (buildTree && !buildTree()) {
    failRun(true, kNotSqlDatabaseText);
    return 0;
  }

  readModuleTexts(*engineHolder.databaseFile, catalog, app_, ui_, damage);

  ui_.showProgress(false);
  app_.processRunning = 0;
  ui_.setCaptionText(kScanCompletedCaption);
  ui_.logLine(kScanCompletedCaption + u".");
  ui_.infoBox(kScanCompletedBoxText);
  return 1;
}

void Workspace::resetWorkspace() {
  engineHolder.release();
  recordColumnCount = 0;
  if (clearViews) clearViews();
}

void Workspace::waitForStoppedWorker() {
  // Stop clears the busy flag while the stopped worker may still be ending
  // its page: it still writes the view and clears the flag once more when it
  // ends. A new load or page marked busy in that window would be unmarked by
  // it, and would change the view under it, so it waits for that worker
  // first. While the flag is set the begin... call refuses instead.
  if (app_.processRunning.load() == 0) gate_.waitIdle();
}

bool Workspace::treeLabelClicked(TreeNode node, bool runOnWorker) {
  waitForStoppedWorker();
  if (!browser.records.beginLoad(node)) return false;
  if (runOnWorker)
    gate_.start([this] { browser.records.loadSelection(); });
  else
    gate_.runHere([this] { browser.records.loadSelection(); });
  return true;
}

bool Workspace::nextRecordsCommand(bool runOnWorker) {
  waitForStoppedWorker();
  if (!browser.records.beginNextPage()) return false;
  if (runOnWorker)
    gate_.start([this] { browser.records.showNextPage(); });
  else
    gate_.runHere([this] { browser.records.showNextPage(); });
  return true;
}

bool Workspace::previousRecordsCommand(bool runOnWorker) {
  waitForStoppedWorker();
  if (!browser.records.beginPreviousPage()) return false;
  if (runOnWorker)
    gate_.start([this] { browser.records.showPreviousPage(); });
  else
    gate_.runHere([this] { browser.records.showPreviousPage(); });
  return true;
}

void Workspace::stopCommand() {
  if (app_.processRunning != 1) return;
  if (!ui_.askYesNo(kStopQuestionText)) return;
  app_.processRunning = 0;
  app_.stopRequested = 1;
}
