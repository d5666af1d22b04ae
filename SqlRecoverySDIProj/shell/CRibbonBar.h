#pragma once
// A ribbon-style bar of our own: one category tab, "MS SQL Database
// Recovery", with its four panels in order; each command is a button with its
// Chinese label under a 32 x 32 image and its English tooltip.

#include <QMap>
#include <QWidget>

class QTabWidget;
class QToolButton;

// The command ids of the ribbon.
enum FrameCommand : int {
  kCmdOpen = 313,
  kCmdStop = 314,
  kCmdSave = 315,
  kCmdSaveCsv = 340,
  kCmdLoadSnapshot = 341,
  kCmdSaveSnapshot = 342,
  kCmdHelp = 319,
  kCmdAbout = 320,
};

class CRibbonBar : public QWidget {
  Q_OBJECT

 public:
  explicit CRibbonBar(QWidget* parent = nullptr);
  QToolButton* button(int command) const { return buttons_.value(command); }
  QList<int> commands() const { return order_; }
  QTabWidget* tabs() const { return tabs_; }

 Q_SIGNALS:
  void commandTriggered(int command);

 private:
  QTabWidget* tabs_;
  QMap<int, QToolButton*> buttons_;
  QList<int> order_;
};
