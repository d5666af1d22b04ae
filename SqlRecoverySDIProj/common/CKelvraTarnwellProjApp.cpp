#include "common/CKelvraTarnwellProjApp.h"

#include "common/PathText.h"
#include "common/ProgramFolder.h"
#include "common/UiPort.h"

void CKelvraTarnwellProjApp::loadCollationMap() { ::loadCollationMap(shippedFile("collation.txt"), collationMap); }

void CKelvraTarnwellProjApp::loadCollationMapFrom(const std::u16string& folder) {
  ::loadCollationMap(pathOf(folder) / "collation.txt", collationMap);
}

void CKelvraTarnwellProjApp::openLogFile(const std::u16string& folder) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  openLogFile(folder, local);
}

void CKelvraTarnwellProjApp::openLogFile(const std::u16string& folder, const std::tm& localTime) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  // No folder means no log (a command-line run without --log-folder), not a
  // file dropped into whatever the working folder happens to be.
  if (folder.empty()) {
    logFile.close();
    logFilePath.clear();
    return;
  }
  logFilePath = joinPathText(folder, LogFile::fileNameFor(localTime));
  logFile.open(pathOf(logFilePath));
}

void CKelvraTarnwellProjApp::appendOutputLine(UiPort& ui, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  ui.outputRow(outputLineCounter, text);
  ++outputLineCounter;
  logFile.write(text);
  logFile.write(u"\r\n");
}

void CKelvraTarnwellProjApp::replaceLastOutputLine(UiPort& ui, const std::u16string& text, bool toLog) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  if (outputLineCounter > 0) ui.replaceOutputRow(outputLineCounter - 1, text);
  if (!toLog) return;
  logFile.write(text);
  logFile.write(u"\r\n");
}

void CKelvraTarnwellProjApp::resetDefaultCollation() {
  collationKnown = false;
  collationId = 0;
  defaultCodePage = 0;
  collationName.clear();
  if (!ansiCodePageFixed) ansiCodePage = 1252;
}
