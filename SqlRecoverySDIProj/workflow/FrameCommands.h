#pragma once
// The rules of the main window's own commands: which commands an operation
// in progress refuses and with which text, when Stop is enabled, the checks
// before the save dialog, and closing the program. Front ends call these and
// only draw what they decide.

#include <functional>
#include <string>

class Workspace;

extern const std::u16string kInitialCaptionText;      // "Select MDF database file to continue the recovery process."
extern const std::u16string kStopToContinueText;      // "Please stop the running process to continue the process."
extern const std::u16string kStopToCloseText;         // "Please stop the running process to close the application."
extern const std::u16string kCloseQuestionText;       // "您确定关闭程序吗?"
extern const std::u16string kSelectFolderToSaveText;  // "Please select folder to save the database"
extern const std::u16string kSavingStartedText;       // "Saving process started. "
extern const std::u16string kLogFilePathText;         // "Log file path : "

class FrameCommands {
 public:
  explicit FrameCommands(Workspace& workspace) : workspace_(workspace) {}

  // Stop (command 314) is enabled exactly while an operation is marked running.
  bool stopEnabled() const;
  // Open, Save, CSV and the paging commands: false, after the box
  // "Please wait for the running process.", while an operation runs.
  bool mayStartOperation();
  // Help and About: false, after the box asking to stop first, while an
  // operation runs.
  bool mayShowHelpOrAbout();
  // Save (command 315) up to its dialog: refused while busy, and with
  // "Please select folder to save the database" when no tree node is checked.
  bool saveMayShowDialog();

  enum class CloseResult { Refused, Declined, Close };
  // Closing the window: refused while an operation runs; asks the close
  // question; on Yes calls openProductPage, waits for a stopped worker that
  // is still ending, releases the engine objects and, when the log file
  // exists, shows its path.
  CloseResult closeRequested(const std::function<void()>& openProductPage);

 private:
  Workspace& workspace_;
};
