#pragma once
// The progress line of long commands (dump, exports) on standard error:
// tables done of total, rows written and the time elapsed, redrawn in place.
// It draws only when enabled (normally: standard error is a terminal), so
// pipes and log files receive nothing extra.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

class CliProgressBar {
 public:
  CliProgressBar(std::ostream& err, bool enabled);
  ~CliProgressBar();
  CliProgressBar(const CliProgressBar&) = delete;
  CliProgressBar& operator=(const CliProgressBar&) = delete;

  // Redraws at most a few times a second, and whenever a table is done.
  void update(int tablesDone, int tablesTotal, std::int64_t rows);
  // Removes the line (before other output, and at the end).
  void clear();

  // The line for a state, without the terminal's control characters.
  static std::string lineOf(int tablesDone, int tablesTotal, std::int64_t rows, std::chrono::seconds elapsed);

 private:
  std::ostream& err_;
  bool enabled_;
  bool drawn_ = false;
  int lastTables_ = -1;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};
