#include "workflow/FrameCommands.h"

#include <filesystem>
#include <system_error>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "workflow/Workspace.h"

const std::u16string kInitialCaptionText = u"Select MDF database file to continue the recovery process.";
const std::u16string kStopToContinueText = u"Please stop the running process to continue the process.";
const std::u16string kStopToCloseText = u"Please stop the running process to close the application.";
const std::u16string kCloseQuestionText = u"您确定关闭程序吗?";
const std::u16string kSelectFolderToSaveText = u"Please select folder to save the database";
const std::u16string kSavingStartedText = u"Saving process started. ";
const std::u16string kLogFilePathText = u"Log file path : ";

bool FrameCommands::stopEnabled() const { return workspace_.app().processRunning.load() != 0; }

bool FrameCommands::mayStartOperation() {
  if (workspace_.app().processRunning.load() != 1) return true;
  workspace_.ui().infoBox(kPleaseWaitText);
  return false;
}

bool FrameCommands::mayShowHelpOrAbout() {
  if (workspace_.app().processRunning.load() != 1) return true;
  workspace_.ui().infoBox(kStopToContinueText);
  return false;
}

bool FrameCommands::saveMayShowDialog() {
  if (!mayStartOperation()) return false;
  if (workspace_.browser.tree.model.countChecked() == 0) {
    workspace_.ui().infoBox(kSelectFolderToSaveText);
    return false;
  }
  return true;
}

FrameCommands::CloseResult FrameCommands::closeRequested(const std::function<void()>& openProductPage) {
  CKelvraTarnwellProjApp& app = workspace_.app();
  if (app.processRunning.load() == 1) {
    workspace_.ui().infoBox(kStopToCloseText);
    return CloseResult::Refused;
  }
  if (!workspace_.ui().askQuestion(kCloseQuestionText)) return CloseResult::Declined;
  if (openProductPage) openProductPage();
  // A worker that was stopped may still be ending its loop over the engine
  // objects: releasing them under it would pull the pages from under a
  // running read.
  workspace_.waitIdle();
  workspace_.releaseEngineObjects();
  std::error_code ec;
  if (!app.logFilePath.empty() && std::filesystem::is_regular_file(pathOf(app.logFilePath), ec))
    workspace_.ui().infoBox(kLogFilePathText + app.logFilePath);
  return CloseResult::Close;
}
