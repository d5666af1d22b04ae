#include "shell/ShellUiPort.h"

#include "common/CKelvraTarnwellProjApp.h"
#include "shell/MessageBoxes.h"
#include "shell/QtText.h"
#include "shell/UiCallQueue.h"

ShellUiPort::ShellUiPort(CKelvraTarnwellProjApp& app, UiCallQueue& queue, MessageBoxes& boxes)
    : app_(app), queue_(queue), boxes_(boxes) {}

void ShellUiPort::progressRange(int low, int high) {
  queue_.call([this, low, high] {
    if (surface.progressRange) surface.progressRange(low, high);
  });
}

void ShellUiPort::progressPosition(int pos) {
  queue_.call([this, pos] {
    if (surface.progressPosition) surface.progressPosition(pos);
  });
}

void ShellUiPort::statusText(const std::u16string& text) {
  if (surface.setPagerText) surface.setPagerText(text);
}

void ShellUiPort::openError(const std::u16string& text) {
  progressPosition(0);
  if (surface.setPagerText) surface.setPagerText({});
  if (surface.releaseEngineObjects) surface.releaseEngineObjects();
  errorBox(text);
}

void ShellUiPort::exportError(const std::u16string& text) { errorBox(text); }

void ShellUiPort::logLine(const std::u16string& text) { app_.appendOutputLine(*this, text); }

void ShellUiPort::outputRow(int index, const std::u16string& text) {
  queue_.call([this, index, t = qt(text)] {
    if (surface.insertOutputRow) surface.insertOutputRow(index, t);
  });
}

void ShellUiPort::replaceOutputRow(int index, const std::u16string& text) {
  queue_.call([this, index, t = qt(text)] {
    if (surface.replaceOutputRow) surface.replaceOutputRow(index, t);
  });
}

void ShellUiPort::setCaptionText(const std::u16string& text) {
  queue_.call([this, t = qt(text)] {
    if (surface.setCaption) surface.setCaption(t);
  });
}

void ShellUiPort::showProgress(bool visible) {
  queue_.call([this, visible] {
    if (surface.showProgress) surface.showProgress(visible);
  });
}

void ShellUiPort::box(MessageBoxes::Icon i, const std::u16string& text) {
  const QString t = qt(text);
  if (queue_.onUiThread()) {
    boxes_.show(i, t);
    return;
  }
  queue_.ask([this, i, t](UiCallQueue::Answer done) { boxes_.showOpen(i, t, [done] { done(true); }); }, true);
}

bool ShellUiPort::question(MessageBoxes::Icon i, const std::u16string& text) {
  const QString t = qt(text);
  if (queue_.onUiThread()) return boxes_.ask(i, t);
  // A worker released before the answer (the UI thread had to wait for it)
  // takes it as No: nothing is done on an unanswered question.
  return queue_.ask([this, i, t](UiCallQueue::Answer done) { boxes_.askOpen(i, t, done); }, false);
}

void ShellUiPort::infoBox(const std::u16string& text) { box(MessageBoxes::Icon::Information, text); }
void ShellUiPort::errorBox(const std::u16string& text) { box(MessageBoxes::Icon::Error, text); }
bool ShellUiPort::askYesNo(const std::u16string& text) { return question(MessageBoxes::Icon::Information, text); }
bool ShellUiPort::askQuestion(const std::u16string& text) { return question(MessageBoxes::Icon::Question, text); }
