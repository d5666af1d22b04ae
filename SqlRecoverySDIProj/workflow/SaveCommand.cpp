#include "workflow/SaveCommand.h"

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "export/database/DatabaseExport.h"
#include "export/database/SecretText.h"
#include "export/scripts/ScriptExport.h"
#include "export/scripts/TreeSelection.h"
#include "export/sqlite/SqliteExport.h"
#include "workflow/FrameCommands.h"
#include "workflow/Workspace.h"

const std::u16string kSqliteWritingText = u"Writing SQLite database file ";
const std::u16string kSqliteCompletedText = u"Writing SQLite database file has completed.";
const std::u16string kSqliteStoppedText = u"Writing SQLite database file was stopped; no file was written.";
const std::u16string kSqliteFailedText = u"The SQLite database file could not be written: ";

SaveCommand::SaveCommand(Workspace& workspace) : workspace_(workspace) {}

SaveCommand::~SaveCommand() = default;

bool SaveCommand::start(DataAccess* access, bool runOnWorker) {
  CKelvraTarnwellProjApp& app = workspace_.app();
  const int mode = app.exportOptions.exportMode;
  app.appendOutputLine(workspace_.ui(), kSavingStartedText);
  if (mode == 1 && access == nullptr) return false;
  if (mode != 1 && mode != 2 && mode != 3) return false;
  // Marked at once: a command given before the worker has begun must be
  // refused as during the export itself.
  app.processRunning = 1;
  if (mode == 3) {
    workspace_.startOperation([this] { saveSqlite(); }, runOnWorker);
    return true;
  }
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

void SaveCommand::saveSqlite() {
  CKelvraTarnwellProjApp& app = workspace_.app();
  UiPort& ui = workspace_.ui();
  const DatabaseFile* file = workspace_.engineHolder.databaseFile.get();
  Catalog* catalog = workspace_.engineHolder.catalog.get();
  if (file == nullptr || catalog == nullptr) {
    app.processRunning = 0;
    return;
  }
  app.stopRequested = 0;
  const ExportOptions& o = app.exportOptions;
  const TreeSelection selection(workspace_.browser.tree);
  std::vector<ObjectEntry> tables = selection.checkedObjects(TreeGroup::UserTables);
  for (ObjectEntry& table : selection.checkedObjects(TreeGroup::SystemTables)) tables.push_back(std::move(table));

  app.logFile.write(u"\r\n Creating SQLite database file " + o.sqlitePath + u" \r\n");
  app.appendOutputLine(ui, kSqliteWritingText + o.sqlitePath);
  ui.showProgress(true);
  ui.progressRange(0, static_cast<int>(tables.size()));
  ui.progressPosition(0);
  SqliteExportOptions options;
  options.schemaOnly = o.dataMode == 2;
  options.force = o.replaceSqliteFile;
  options.program = "vantrelsql";
  options.optionsText = options.schemaOnly ? "schema only" : "schema and data";
  const SqliteExportResult result =
      exportSqlite(*file, *catalog, app, tables, pathOf(o.sqlitePath), options, workspace_.damage,
                   [&ui](const SqliteExportProgress& p) {
                     ui.progressPosition(p.tablesDone);
                     ui.statusText(wide::format("%d of %d tables, %lld rows written", p.tablesDone, p.tablesTotal,
                                                static_cast<long long>(p.rows)));
                   });
  for (const SqliteTableResult& table : result.tables) {
    app.appendOutputLine(ui, table.sqliteName + wide::format(": %lld rows", static_cast<long long>(table.rowsWritten)));
    for (const std::string& note : table.notes)
      app.appendOutputLine(ui, table.sqliteName + u": " + wide::fromUtf8(note));
  }
  std::u16string box = kSqliteCompletedText;
  if (result.stopped) {
    box = kSqliteStoppedText;
  } else if (!result.ok) {
    box = kSqliteFailedText + o.sqlitePath + u": " + wide::fromUtf8(result.error);
  }
  app.appendOutputLine(ui, result.ok ? kSqliteCompletedText + u" " + o.sqlitePath : box);
  app.stopRequested = 0;
  ui.showProgress(false);
  app.processRunning = 0;
  const std::u16string stars(80, u'*');
  app.logFile.write(u"\r\n" + stars + u"\r\n");
  app.logFile.write(result.ok ? u"WORKDONE!!!" : box);
  app.logFile.write(u"\r\n" + stars + u"\r\n");
  if (result.ok || result.stopped)
    ui.infoBox(box);
  else
    ui.exportError(box);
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
