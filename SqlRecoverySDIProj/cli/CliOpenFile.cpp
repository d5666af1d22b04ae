#include "cli/CliOpenFile.h"

#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"
#include "engine/CBootPage.h"
#include "workflow/NamedDatabase.h"

void logOnly(CKelvraTarnwellProjApp& app, const std::u16string& line) {
  if (!app.logFile.isOpen()) return;
  app.logFile.write(line);
  app.logFile.write(u"\r\n");
}

std::unique_ptr<DatabaseFile> openForCli(const std::u16string& path, UiPort& ui, CKelvraTarnwellProjApp& app) {
  if (!app.logFolder.empty()) app.openLogFile(app.logFolder);
  app.versionText.clear();
  app.resetDefaultCollation();
  logOnly(app, path + u" File is selected for recovery....");
  logOnly(app, u"Browse File Path:\t" + path + u"\r\n");
  logOnly(app, app.advancedRecovery() ? u"Advanced mode is selected for file recovery."
                                      : u"Standard mode is selected for file recovery.");
  logOnly(app, u"Scanning of file starts...");
  auto file = openNamedDatabase(path, ui, app, app.advancedRecovery() ? 1 : 0);
  if (!file->opened) return file;
  readBootPage(*file);
  // The database-files table is the catalog's; without it the files beside
  // the primary one are found by their extension.
  std::vector<SecondaryFile> entries;
  file->sweepSecondaryFiles(entries);
  logOnly(app, u"Database version: " + (app.versionText.empty() ? u"Unknown SQL Version" : app.versionText));
  logOnly(app, u"Collation Type: " + (app.collationName.empty() ? u"Unknown Collation" : app.collationName));
  return file;
}
