#pragma once
// A recovery run for the command line: the same run the desktop Open command
// starts (log file when --log-folder is given, probe and sweep or the maps of
// a snapshot, boot page, catalog, module texts), run on the calling thread,
// with its output lines kept off standard output.

#include <memory>
#include <ostream>
#include <string>

#include "catalog/Catalog.h"
#include "cli/CliUiPort.h"
#include "engine/DatabaseFile.h"

class CKelvraTarnwellProjApp;
class DamageSink;

class CliSession {
 public:
  // progress: draw the sweep's progress bar on err (by default: when err is
  // the process's standard error and a terminal).
  CliSession(CKelvraTarnwellProjApp& app, std::ostream& out, std::ostream& err);
  CliSession(CKelvraTarnwellProjApp& app, std::ostream& out, std::ostream& err, bool progress);

  // Runs the recovery of path; with a snapshot, the maps come from it and an
  // empty path means the data file it recorded. False when the file does not
  // open as a database, after "vantrelsql-cli: PATH: reason" on err (a
  // missing file, a folder, an unreadable, empty or too short file, a file
  // that is no database each have their own reason).
  // damage: where skipped pages and values are reported (optional).
  bool open(const std::u16string& path, const std::string& snapshot = {}, DamageSink* damage = nullptr);

  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;
  CliUiPort& ui() { return ui_; }

 private:
  CKelvraTarnwellProjApp& app_;
  std::ostream& err_;
  CliUiPort ui_;
};
