#pragma once
// The caption bar under the ribbon: a small image and one line of text.

#include <QFrame>

class QLabel;

class CaptionBar : public QFrame {
  Q_OBJECT

 public:
  explicit CaptionBar(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;

 Q_SIGNALS:
  void textChanged(const QString& text);

 private:
  QLabel* text_;
};
