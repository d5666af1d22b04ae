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

class SaveCommand {
 public:
  explicit SaveCommand(Workspace& workspace);
  ~SaveCommand();
  SaveCommand(const SaveCommand&) = delete;
  SaveCommand& operator=(const SaveCommand&) = delete;

  // The output line "Saving process started. ", then the worker of the
  // chosen export mode: 1 the live export through access, 2 the scripts.
  // Any other mode (or mode 1 without access) starts nothing: false.
  bool start(DataAccess* access, bool runOnWorker = true);

  // The "Test Database Connection" button after the dialog's checks: the
  // operation is marked running at once (so OK and Cancel wait for it) and
  // the provider search runs on the worker; its Test Log lines go to
  // testLog, which the worker calls.
  void startConnectionTest(ProviderSearchRequest request, DataAccess& access, MessageSink testLog,
                           bool runOnWorker = true);

 private:
  Workspace& workspace_;
  // The extra data files of long tables are numbered across the saves of one
  // process.
  std::int64_t partCounter_ = 0;
};
