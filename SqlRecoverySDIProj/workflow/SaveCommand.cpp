#include "workflow/SaveCommand.h"

#include "common/CKelvraTarnwellProjApp.h"
#include "export/database/DatabaseExport.h"
#include "export/scripts/ScriptExport.h"
#include "export/scripts/TreeSelection.h"
#include "export/database/SecretText.h"
#include "workflow/FrameCommands.h"
#include "workflow/Workspace.h"

SaveCommand::SaveCommand(Workspace& workspace) : workspace_(workspace) {}

SaveCommand::~SaveCommand() = default;

bool SaveCommand::start(DataAccess* access, bool runOnWorker) {
  CKelvraTarnwellProjApp& app = workspace_.app();
  const int mode = app.exportOptions.exportMode;
  app.appendOutputLine(workspace_.ui(), kSavingStartedText);
  if (mode == 1 && access == nullptr) return false;
  if (mode != 1 && mode != 2) return false;
  // Marked at once: a command given before the worker has begun must be
  // refused as during the export itself.
  app.processRunning = 1;
  if (mode == 2) {
    workspace_.startOperation(
        [this] {
          const TreeSelection selection(workspace_.browser.tree);
          CKelvraTarnwellProjApp& a = workspace_.app();
          const std::u16string source = a.snapshotMode == 1 ? a.snapshotDataPath : workspace_.workspaceFilePath;
          ScriptExportJob job{a,
                              workspace_.ui(),
                              workspace_.engineHolder.databaseFile.get(),
                              workspace_.engineHolder.catalog.get(),
                              selection,
                              source,
                              workspace_.advancedMode != 0,
                              partCounter_,
                              kDataFilePartLimit,
                              u"",
                              workspace_.damage};
          ScriptExport(job).run();
        },
        runOnWorker);
    return true;
  }
  workspace_.startOperation(
      [this, access] {
        const TreeSelection selection(workspace_.browser.tree);
        DatabaseExportJob job{workspace_.app(),
                              workspace_.ui(),
                              workspace_.engineHolder.databaseFile.get(),
                              workspace_.engineHolder.catalog.get(),
                              selection,
                              *access,
                              ProviderDrivers::defaults(access->installedDrivers()),
                              workspace_.advancedMode != 0,
                              u""};
        DatabaseExport(job).run();
        // The export is over; the password is not needed until the next OK
        // of the dialog asks for it again.
        wipeSecret(workspace_.app().exportOptions.password);
      },
      runOnWorker);
  return true;
}

void SaveCommand::startConnectionTest(ProviderSearchRequest request, DataAccess& access, MessageSink testLog,
                                      bool runOnWorker) {
  CKelvraTarnwellProjApp& app = workspace_.app();
  app.processRunning = 1;
  workspace_.startOperation(
      [this, request = std::move(request), &access, testLog = std::move(testLog)]() mutable {
        CKelvraTarnwellProjApp& a = workspace_.app();
        const ProviderSearchResult result = FindProvider(
            request, access, ProviderDrivers::defaults(access.installedDrivers()), testLog, a, workspace_.ui());
        // A search that did not run leaves the mark set above to clear.
        if (!result.ran) a.processRunning = 0;
        wipeSecret(request.password);
      },
      runOnWorker);
}
