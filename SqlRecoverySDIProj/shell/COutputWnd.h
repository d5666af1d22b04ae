#pragma once
// The "Output" pane: one row per output line, in the order of the line
// numbers the run-wide output gives them, following the last line.

#include <QWidget>

class QListWidget;

class COutputWnd : public QWidget {
  Q_OBJECT

 public:
  explicit COutputWnd(QWidget* parent = nullptr);

  // The line numbered index (rows are kept in number order even when two
  // threads' lines arrive out of turn).
  void insertRow(int index, const QString& text);
  // The row of line index now shows text.
  void replaceRow(int index, const QString& text);

  QListWidget* list() const { return list_; }
  QStringList lines() const;

 private:
  QListWidget* list_;
};
