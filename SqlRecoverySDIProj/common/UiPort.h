#pragma once
// How workers talk to the user interface. The workers of a run, a record load
// or an export call these methods where the original design sent synchronous
// window messages; each call returns only when the front end has handled it
// ("the sender waits"). The shell marshals to its UI thread, the command line
// prints, tests record.

#include <string>

// The private message numbers of the main window, kept for reference and for
// the recorder's event names.
enum class UiMessage : int {
  ProgressRange = 1028,     // 0x404: range low / range high
  StatusText = 1029,        // 0x405: pager text box replaced
  OpenError = 1030,         // 0x406: engine open failed; engine objects released, error box
  ExportError = 1031,       // 0x407: error box of the live export and the save dialog
  ShowRecords = 1174,       // records view: show a table
  ProgressPosition = 1180,  // 0x49c: progress bar position
  LogLine = 1207,           // 0x4b7: one output line
  PreviousPage = 1214,
  NextPage = 1215,
};

class UiPort {
 public:
  virtual ~UiPort() = default;

  // --- engine and worker notifications ---
  // 1028: progress position := 0, then range := [low, high].
  virtual void progressRange(int low, int high) = 0;
  // 1180: progress position := pos.
  virtual void progressPosition(int pos) = 0;
  // 1029: the pager's text box shows text (replacing what it showed).
  virtual void statusText(const std::u16string& text) = 0;
  // 1030: the engine could not open the file. The front end resets the
  // progress and the pager text, releases the workspace's engine objects and
  // shows an error box with text.
  virtual void openError(const std::u16string& text) = 0;
  // 1031: error box of the live export.
  virtual void exportError(const std::u16string& text) = 0;
  // 1207: an output line sent by a worker (the front end appends it to the
  // output pane and the log file).
  virtual void logLine(const std::u16string& text) = 0;

  // --- user-interface requests of the workflow ---
  // A new row of the output pane at index (the log file write is done by the
  // caller, see CKelvraTarnwellProjApp::appendOutputLine).
  virtual void outputRow(int index, const std::u16string& text) = 0;
  // The output pane row at index now shows text instead (the records view's
  // running row counter overwrites the last row rather than adding one).
  // Front ends without an output pane may ignore it.
  virtual void replaceOutputRow(int index, const std::u16string& text) {
    (void)index;
    (void)text;
  }
  // The caption bar line under the ribbon.
  virtual void setCaptionText(const std::u16string& text) = 0;
  // Show or hide the progress bar of the status bar.
  virtual void showProgress(bool visible) = 0;
  // Message boxes captioned with the product title.
  virtual void infoBox(const std::u16string& text) = 0;
  virtual void errorBox(const std::u16string& text) = 0;
  // Yes/No question with the information icon; true on Yes.
  virtual bool askYesNo(const std::u16string& text) = 0;
  // Yes/No question with the question icon (closing the program); true on
  // Yes. Front ends without icons answer it as askYesNo.
  virtual bool askQuestion(const std::u16string& text) { return askYesNo(text); }
};

// The caption of every message box.
inline const std::u16string kProductTitle = u"VantrelSQL数据库修复软件支持病毒数据库恢复 10.3";
