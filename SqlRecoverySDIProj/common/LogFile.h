#pragma once
// The UTF-16LE log file of a run. A new file starts with the byte-order mark
// FF FE; a file that already exists (two openings within one second) is
// appended to without a second mark. Every opening writes the separator line.
// A file that cannot be created or written is not fatal: writes are dropped,
// and the first failure is kept for the front end to say once.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "common/OutputFile.h"

class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // "SQLDatabaseRec_log_" + day-month-year-hour-minute-second + ".txt",
  // fields without leading zeros.
  static std::u16string fileNameFor(const std::tm& localTime);

  // Closes the current file, then creates or opens path and writes the
  // separator. Returns false when the file could not be opened.
  bool open(const std::filesystem::path& path);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // Writes the text as UTF-16LE code units, without terminator.
  void write(const std::u16string& text);

  // The first open or write that failed since the program started (the log
  // is best-effort, so only this much is kept).
  const std::optional<OutputError>& failure() const { return failure_; }

 private:
  void failed(int code);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::optional<OutputError> failure_;
};
