#pragma once
// Drives the main window from a small script, for the screenshot script and
// GUI checks only (VANTRELSQL_SCRIPT=FILE or --script FILE). One command a
// line:
//   logfolder DIR      log files of later runs go to DIR
//   open FILE          the Open command on FILE (standard mode), no dialog
//   wait               until the operation has ended; worker boxes are closed
//   click A/B/C        a label click on the node reached by these labels
//                      below the root (e.g. Tables/User Tables/Orders)
//   expand A/B/C       opens that node in the tree
//   waitsplash         until the splash screen has gone
//   next | previous    the pager's buttons
//   filter TEXT        the text of the filter over the records page
//   treefilter TEXT    the text of the filter over the object tree
//   about | closeabout the About box
//   size W H           resizes the main window
//   shot FILE          saves a picture of the screen (the window offscreen)
//   opendialog FILE SHOT   the Open command through its settings dialog,
//                      filled with FILE and the log folder, pictured
//                      as SHOT before its confirm button is pressed
//   check A/B/C        checks the node's box (with what hangs below it)
//   savedialog scripts DIR SHOT | savedialog sqlite FILE SHOT |
//   savedialog database SHOT
//                      the Save command through its options dialog with
//                      that choice, pictured as SHOT; the script choice
//                      is confirmed with DIR, the SQLite choice with FILE
//                      (its file chooser answering FILE), the database
//                      choice closed
//   csv FILE | savesnapshot FILE | loadsnapshot FILE
//                      those commands, their file chooser answering FILE
//   quit               ends the program without the close question
// Lines starting with # are comments. An unknown command or node ends the
// program with status 2.

#include <QObject>
#include <QStringList>

#include "browse/ObjectTree.h"

class CMainFrame;

class ShellScript : public QObject {
  Q_OBJECT

 public:
  ShellScript(CMainFrame& frame, QStringList lines, QObject* parent = nullptr);
  static QStringList readFile(const QString& path, bool* ok);
  void start();

 private:
  void step();
  void next(int delayMs);
  void fail(const QString& why);
  TreeNode findNode(const QString& path) const;
  void closeWorkerBoxes();
  bool picture(const QString& path);

  CMainFrame& frame_;
  QStringList lines_;
  int at_ = 0;
  QString logFolder_;
};
