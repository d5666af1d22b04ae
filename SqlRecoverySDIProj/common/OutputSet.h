#pragma once
// The files of an export that are written piece by piece, by path, over the
// whole run (a table's script grows page by page; its master gains a line
// per part file). Each is written under its partial name (partialPathOf),
// every write checked, and renamed only by commitAll(): a folder never
// shows a file under its final name that the run did not finish. The first
// failure is kept, and after it nothing more is written, so the run can
// stop and say why. Safe to use from several threads (large values are
// written by the thread that reads the rows).

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "common/OutputFile.h"

class OutputSet {
 public:
  OutputSet() = default;
  // Whatever was not committed is removed.
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Starts path afresh with bytes.
  bool create(const std::filesystem::path& path, std::string_view bytes);
  // Adds bytes at the end of path (started afresh when this run has not
  // written it yet).
  bool append(const std::filesystem::path& path, std::string_view bytes);
  // The folder and its parents; a failure is kept like a failed write.
  bool ensureFolder(const std::filesystem::path& folder);
  // Bytes this run wrote to path so far.
  std::int64_t sizeOf(const std::filesystem::path& path) const;

  // Renames every pending file to its final name, in the order they were
  // started. False when one could not be renamed (the rest are removed).
  bool commitAll();
  // Removes every pending file.
  void discardAll();

  bool failed() const;
  std::optional<OutputError> error() const;
  // Keeps a failure met elsewhere (the first one wins).
  void fail(OutputError error);

 private:
  struct Pending {
    std::filesystem::path finalPath;
    std::int64_t size = 0;
  };
  bool write(const std::filesystem::path& path, std::string_view bytes, bool fresh);
  bool failLocked(const std::filesystem::path& path, int code);

  mutable std::mutex lock_;
  std::vector<Pending> pending_;
  std::map<std::filesystem::path, std::size_t> byPath_;
  std::optional<OutputError> error_;
};
