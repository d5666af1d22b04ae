#pragma once
// The desktop program's UiPort. A request from a worker runs on the UI thread
// while the worker waits (UiCallQueue); a request made on the UI thread runs
// at once. Output lines sent by workers go through the run-wide output (the
// log file is written on the sender's thread); boxes sent by workers do not
// block the window, the worker waits until they are closed.

#include <QString>
#include <functional>

#include "common/UiPort.h"
#include "shell/MessageBoxes.h"

class CKelvraTarnwellProjApp;
class UiCallQueue;

class ShellUiPort : public UiPort {
 public:
  // What the UI thread does for each request; the main frame fills it.
  struct Surface {
    std::function<void(int, int)> progressRange;
    std::function<void(int)> progressPosition;
    std::function<void(bool)> showProgress;
    std::function<void(int, const QString&)> insertOutputRow;
    std::function<void(int, const QString&)> replaceOutputRow;
    std::function<void(const QString&)> setCaption;
    // The pager's text box (the records view model; any thread).
    std::function<void(const std::u16string&)> setPagerText;
    // The workspace's engine objects, released on the sender's thread, which
    // is the one that was using them.
    std::function<void()> releaseEngineObjects;
  };

  ShellUiPort(CKelvraTarnwellProjApp& app, UiCallQueue& queue, MessageBoxes& boxes);

  Surface surface;

  void progressRange(int low, int high) override;
  void progressPosition(int pos) override;
  void statusText(const std::u16string& text) override;
  void openError(const std::u16string& text) override;
  void exportError(const std::u16string& text) override;
  void logLine(const std::u16string& text) override;
  void outputRow(int index, const std::u16string& text) override;
  void replaceOutputRow(int index, const std::u16string& text) override;
  void setCaptionText(const std::u16string& text) override;
  void showProgress(bool visible) override;
  void infoBox(const std::u16string& text) override;
  void errorBox(const std::u16string& text) override;
  bool askYesNo(const std::u16string& text) override;
  bool askQuestion(const std::u16string& text) override;

 private:
  void box(MessageBoxes::Icon icon, const std::u16string& text);
  bool question(MessageBoxes::Icon icon, const std::u16string& text);

  CKelvraTarnwellProjApp& app_;
  UiCallQueue& queue_;
  MessageBoxes& boxes_;
};
