#include "cli/CliSession.h"

#include "cli/CliOpenError.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "snapshot/SnapshotFile.h"
#include "workflow/Workspace.h"

CliSession::CliSession(CKelvraTarnwellProjApp& app, std::ostream& out, std::ostream& err)
    : CliSession(app, out, err, CliUiPort::drawsOnTerminal(err)) {}

CliSession::CliSession(CKelvraTarnwellProjApp& app, std::ostream& out, std::ostream& err, bool progress)
    : app_(app), err_(err), ui_(out, err, progress) {
  ui_.quietLines = true;  // the run's lines go to the log file only
  ui_.app = &app_;
}

bool CliSession::open(const std::u16string& path, const std::string& snapshot, DamageSink* damage) {
  // What the engine would only call "cannot be opened" or "no database" is
  // told here first, with the system's reason.
  if (!path.empty()) {
    if (auto problem = dataFileProblem(wide::toUtf8(path))) {
      printPathError(err_, wide::toUtf8(path), *problem);
      return false;
    }
  }
  Workspace workspace(app_, ui_);
  workspace.clearViews = {};
  workspace.damage = damage;
  if (snapshot.empty()) {
    app_.dataFilePath = path;
    workspace.startOpen(false);
  } else {
    const std::u16string snapshotPath = wide::fromUtf8(snapshot);
    SnapshotSettings saved;
    if (!readSnapshotSettings(snapshotPath, saved)) {
      err_ << "vantrelsql-cli: " << snapshot << ": the snapshot cannot be read\n";
      return false;
    }
    // As the desktop Load Snapshot does, the settings saved with the
    // snapshot apply; a data file named on the command line replaces the
    // recorded one.
    workspace.startSnapshotRun(snapshotPath, app_.logFolder, false, path);
  }
  ui_.showProgress(false);
  file = std::move(workspace.engineHolder.databaseFile);
  catalog = std::move(workspace.engineHolder.catalog);
  if (!file || !file->opened || !catalog) {
    const std::string opened = wide::toUtf8(app_.snapshotMode == 1 ? app_.snapshotDataPath : path);
    printPathError(err_, opened, openFailureReason(ui_.lastError, opened));
    return false;
  }
  return true;
}
