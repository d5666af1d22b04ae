#pragma once
// What the Save command starts once its dialog closed with OK, and the save
// dialog's connection test: each on the workspace's worker, one operation at
// a time, over the checked nodes of the workspace's object tree.

#include <cstdint>
#include <memory>
#include <string>

#include "export/database/ProviderSearch.h"

class DataAccess;
class Workspace;

// The lines and boxes of the SQLite choice.
extern const std::u16string kSqliteWritingText;    // "Writing SQLite database file " + path
extern const std::u16string kSqliteCompletedText;  // "Writing SQLite database file has completed."
extern const std::u16string kSqliteStoppedText;    // "... was stopped; no file was written."
extern const std::u16string kSqliteFailedText;     // "The SQLite database file could not be written: " + path: reason

class SaveCommand {
 public:
  explicit SaveCommand(Workspace& workspace);
  ~SaveCommand();
  SaveCommand(const SaveCommand&) = delete;
  SaveCommand& operator=(const SaveCommand&) = delete;

  // The output line "Saving process started. ", then the worker of the
  // chosen export mode: 1 the live export through access, 2 the scripts,
  // 3 the SQLite database file. Any other mode (or mode 1 without access)
  // starts nothing: false.
  bool start(DataAccess* access, bool runOnWorker = true);

  // The "Test Database Connection" button after the dialog's checks: the
  // operation is marked running at once (so OK and Cancel wait for it) and
  // the provider search runs on the worker; its Test Log lines go to
  // testLog, which the worker calls.
  void startConnectionTest(ProviderSearchRequest request, DataAccess& access, MessageSink testLog,
                           bool runOnWorker = true);

 private:
  // The worker of mode 3: the checked tables into the SQLite file of the
  // export options, with the progress, the lines and the closing box the
  // other exports show.
  void saveSqlite();

  Workspace& workspace_;
  // The extra data files of long tables are numbered across the saves of one
  // process.
  std::int64_t partCounter_ = 0;
};
