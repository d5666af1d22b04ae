#pragma once
// The command line's UiPort: output lines and notices on standard output,
// errors on standard error, and a progress bar with the status text on
// standard error only when that is a terminal (so pipes and JSON stay clean).
// The engine's open errors are kept in lastError, not printed: the command
// line tells them in its own words (CliOpenError.h).

#include <cstdint>
#include <ostream>
#include <string>

#include "common/UiPort.h"

class CKelvraTarnwellProjApp;
class CliProgressBar;

class CliUiPort : public UiPort {
 public:
  // showProgress: draw the bar (normally: standard error is a terminal).
  CliUiPort(std::ostream& out, std::ostream& err, bool showProgress);
  // Whether the process's standard error is a terminal.
  static bool stderrIsTerminal();
  // Whether a bar written to err reaches a terminal: err is the process's
  // standard error and that is a terminal.
  static bool drawsOnTerminal(const std::ostream& err);

  // From now on the export's notifications move bar (tables done of
  // tablesTotal, rows, time) instead of the percent bar: a table starts with
  // the export's "Writing script for table" or "Processing table" status,
  // and its " row N inserted" status counts its rows. Null (after the
  // export): the bar shows the tables started as done and goes; the percent
  // bar comes back.
  void followTables(CliProgressBar* bar, int tablesTotal);
  // Rows counted so far by followTables.
  std::int64_t rowsFollowed() const { return rowsBefore_ + rowsOfTable_; }

  void progressRange(int low, int high) override;
  void progressPosition(int pos) override;
  void statusText(const std::u16string& text) override;
  void openError(const std::u16string& text) override;
  void exportError(const std::u16string& text) override;
  void logLine(const std::u16string& text) override;
  void outputRow(int index, const std::u16string& text) override;
  void setCaptionText(const std::u16string& text) override;
  void showProgress(bool visible) override;
  void infoBox(const std::u16string& text) override;
  void errorBox(const std::u16string& text) override;
  bool askYesNo(const std::u16string& text) override;

  // Output lines are dropped (commands whose standard output is their own
  // result, such as JSON).
  bool quietLines = false;
  // The last error text sent by the engine, if any.
  std::u16string lastError;
  // When set, output lines sent by workers (logLine) go through the run-wide
  // output so that the log file receives them too.
  CKelvraTarnwellProjApp* app = nullptr;

 private:
  void drawBar();
  void clearBar();

  std::ostream& out_;
  std::ostream& err_;
  bool bar_;
  bool barDrawn_ = false;
  int low_ = 0, high_ = 0, pos_ = 0;
  std::u16string status_;
  CliProgressBar* tables_ = nullptr;
  int tablesTotal_ = 0;
  int tablesStarted_ = 0;
  std::int64_t rowsBefore_ = 0;
  std::int64_t rowsOfTable_ = 0;
};
