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
  CliSession(CKelvraTarnwellProjApp& app, std::ostream& out, std::ostream& err);

  // Runs the recovery of path; with a snapshot, the maps come from it and an
  // empty path means the data file it recorded. False (the engine's error
  // text already on standard error) when the file does not open as a
  // database.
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
