#include "shell/MessageBoxes.h"

#include <QMessageBox>

#include "common/UiPort.h"
#include "shell/QtText.h"

namespace {

QMessageBox::Icon boxIcon(MessageBoxes::Icon icon) {
  switch (icon) {
    case MessageBoxes::Icon::Error:
      return QMessageBox::Critical;
    case MessageBoxes::Icon::Question:
      return QMessageBox::Question;
    case MessageBoxes::Icon::Information:
      break;
  }
  return QMessageBox::Information;
}

QMessageBox* makeBox(QWidget* parent, MessageBoxes::Icon icon, const QString& text, bool question) {
  auto* box = new QMessageBox(boxIcon(icon), qt(kProductTitle), text,
                              question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

}  // namespace

void QtMessageBoxes::show(Icon icon, const QString& text) { makeBox(parent_, icon, text, false)->exec(); }

bool QtMessageBoxes::ask(Icon icon, const QString& text) {
  return makeBox(parent_, icon, text, true)->exec() == QMessageBox::Yes;
}

void QtMessageBoxes::showOpen(Icon icon, const QString& text, std::function<void()> closed) {
  QMessageBox* box = makeBox(parent_, icon, text, false);
  box->setWindowModality(Qt::NonModal);
  QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) { closed(); });
  box->show();
}

void QtMessageBoxes::askOpen(Icon icon, const QString& text, std::function<void(bool)> answered) {
  QMessageBox* box = makeBox(parent_, icon, text, true);
  box->setWindowModality(Qt::NonModal);
  QObject::connect(box, &QMessageBox::finished, box,
                   [answered = std::move(answered)](int result) { answered(result == QMessageBox::Yes); });
  box->show();
}
