#pragma once
// Every message box of the program goes through this interface, captioned
// with the product title, so that tests can read and answer them.

#include <QString>
#include <functional>

class QWidget;

class MessageBoxes {
 public:
  enum class Icon { Information, Error, Question };
  virtual ~MessageBoxes() = default;

  // Modal; returns when the box is closed.
  virtual void show(Icon icon, const QString& text) = 0;
  // Modal Yes/No question; true on Yes.
  virtual bool ask(Icon icon, const QString& text) = 0;
  // A box sent by a worker: shown without blocking the UI thread (the user
  // may act while it is open); closed runs when the user closes it, answered
  // with the Yes/No answer of a question.
  virtual void showOpen(Icon icon, const QString& text, std::function<void()> closed) = 0;
  virtual void askOpen(Icon icon, const QString& text, std::function<void(bool)> answered) = 0;
};

// The boxes of the desktop: QMessageBox owned by parent.
class QtMessageBoxes : public MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* parent) : parent_(parent) {}
  void show(Icon icon, const QString& text) override;
  bool ask(Icon icon, const QString& text) override;
  void showOpen(Icon icon, const QString& text, std::function<void()> closed) override;
  void askOpen(Icon icon, const QString& text, std::function<void(bool)> answered) override;

 private:
  QWidget* parent_;
};
