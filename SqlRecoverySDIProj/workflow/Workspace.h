#pragma once
// The workspace of the current recovery run and the operations that start,
// stop and reset it. Owned by a front end (the desktop main frame, the command
// line, a test); every user-interface effect goes through its UiPort.

#include <cstdint>
#include <functional>
#include <string>

#include "browse/ObjectBrowser.h"
#include "common/UiPort.h"
#include "engine/DatabaseFile.h"
#include "workflow/EngineHolder.h"
#include "workflow/ProcessGate.h"

class CKelvraTarnwellProjApp;

// Output and box texts of a run.
extern const std::u16string kPleaseWaitText;      // "Please wait for the running process."
extern const std::u16string kScanTerminatedText;  // "扫描过程终止"
extern const std::u16string kNotSqlDatabaseText;  // "文件不是SQL数据库或者损坏及其严重,请选择正确的MDF文件。"
extern const std::u16string kScanCompletedCaption;  // "Scanning completed for selected mdf file"
extern const std::u16string kScanCompletedBoxText;  // "扫描文件顺利完成。"
extern const std::u16string kStopQuestionText;      // "Are you sure to stop the running process?"

class DamageSink;
class Workspace {
 public:
  Workspace(CKelvraTarnwellProjApp& app, UiPort& ui);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // --- the current run ---
  std::u16string workspaceFilePath;
  EngineHolder engineHolder;
  std::uint8_t advancedMode = 0;
  int recordColumnCount = 0;

  // The object tree and the records view of the run; the hooks below are
  // wired to it unless a front end replaces them.
  ObjectBrowser browser;

  // Hooks for what sits above the run (the object tree and the records view
  // of the browsing layer): cleared by a reset, filled at the end of a run.
  std::function<void()> clearViews;
  // Where the run reports what it had to skip (optional; owned by the
  // caller).
  DamageSink* damage = nullptr;
  // Fills the tree from the catalog; returns false when no named object could
  // be put in it. When unset, the run ends after the module texts.
  std::function<bool()> buildTree;

  // Replaces the sweep when the run loads a snapshot.
  MapLoader snapshotMapLoader;

  // The Open command after its settings dialog returned OK (dataFilePath,
  // logFolder and the mode are in the run-wide state). Returns false and
  // shows "Please wait for the running process." while an operation runs.
  // With runOnWorker false the scan runs on the calling thread.
  bool startOpen(bool runOnWorker = true);
  // The Load Snapshot command after a snapshot file was chosen: a new log
  // file in logFolderForSnapshot (the program's folder in the desktop
  // program), the saved settings, then a run whose maps come from the
  // snapshot instead of a sweep. False while an operation runs.
  // A non-empty dataPathOverride replaces the data file path the snapshot
  // recorded (the command line may name the file).
  bool startSnapshotRun(const std::u16string& snapshotPath, const std::u16string& logFolderForSnapshot,
                        bool runOnWorker = true, const std::u16string& dataPathOverride = {});
  // The Save Snapshot command after a file name was chosen: saves the maps of
  // the finished run, with its output line and box. False on failure.
  bool saveSnapshotCommand(const std::u16string& snapshotPath);

  // The worker procedure: 1 when the run finished with its objects, 0 else.
  int runScan();
  // Empties the workspace: work lists, catalog, data file, views.
  void resetWorkspace();
  // The Stop command: asks, then clears the busy flag and requests a stop.
  void stopCommand();
  // Notification 1030 handling of the front ends: release the engine objects.
  void releaseEngineObjects() { engineHolder.release(); }
  // A click on a tree node's label (message 1174): refused with the busy
  // box while an operation runs, else the node's load starts on a worker
  // (or on the calling thread).
  bool treeLabelClicked(TreeNode node, bool runOnWorker = true);
  // "Next Records" and "Previous Records" (messages 1215 and 1214).
  bool nextRecordsCommand(bool runOnWorker = true);
  bool previousRecordsCommand(bool runOnWorker = true);
  // Waits for the current worker to end.
  void waitIdle() { gate_.waitIdle(); }
  // Runs an operation started by a front end's command (an export, the save
  // dialog's connection test) once the previous worker has ended: on a new
  // worker, or on the calling thread.
  void startOperation(std::function<void()> work, bool runOnWorker = true) {
    if (runOnWorker)
      gate_.start(std::move(work));
    else
      gate_.runHere(work);
  }

  UiPort& ui() { return ui_; }
  CKelvraTarnwellProjApp& app() { return app_; }

 private:
  void line(const std::u16string& text);
  void failRun(bool withBox, const std::u16string& text);
  // Before a browsing operation is marked busy: waits for a worker that was
  // stopped but has not ended yet.
  void waitForStoppedWorker();

  CKelvraTarnwellProjApp& app_;
  UiPort& ui_;
  ProcessGate gate_;
};
