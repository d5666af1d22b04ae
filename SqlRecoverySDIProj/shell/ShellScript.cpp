#include "shell/ShellScript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "common/CKelvraTarnwellProjApp.h"
#include "shell/CFileView.h"
#include "shell/CKelvraAboutDlg.h"
#include "shell/CKelvraFileSettingDlg.h"
#include "shell/CKelvraStatic.h"
#include "shell/CKelvraToolsSaveDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CRibbonBar.h"
#include "shell/ObjectTreeModel.h"
#include "shell/QtText.h"
#include "workflow/Workspace.h"

namespace {
// Time given to the window to paint between steps.
constexpr int kSettleMs = 300;
constexpr int kPollMs = 50;
}  // namespace

ShellScript::ShellScript(CMainFrame& frame, QStringList lines, QObject* parent)
    : QObject(parent), frame_(frame), lines_(std::move(lines)) {}

QStringList ShellScript::readFile(const QString& path, bool* ok) {
  QFile f(path);
  *ok = f.open(QIODevice::ReadOnly | QIODevice::Text);
  if (!*ok) return {};
  QStringList lines;
  QTextStream in(&f);
  while (!in.atEnd()) lines << in.readLine();
  return lines;
}

void ShellScript::start() { next(kSettleMs); }

void ShellScript::next(int delayMs) { QTimer::singleShot(delayMs, this, &ShellScript::step); }

void ShellScript::fail(const QString& why) {
  std::fprintf(stderr, "script line %d: %s\n", at_, qPrintable(why));
  QCoreApplication::exit(2);
}

TreeNode ShellScript::findNode(const QString& path) const {
  const ObjectTree& tree = frame_.workspace().browser.tree.model;
  const std::vector<TreeNode> top = tree.children(kNoNode);
  if (top.empty()) return kNoNode;
  TreeNode node = top.front();
  for (const QString& label : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    TreeNode found = kNoNode;
    for (TreeNode c : tree.children(node))
      if (qt(tree.label(c)) == label) found = c;
    if (found == kNoNode) return kNoNode;
    node = found;
  }
  return node;
}

void ShellScript::closeWorkerBoxes() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->accept();
}

bool ShellScript::picture(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QPixmap picture;
  if (QGuiApplication::platformName() == QStringLiteral("xcb") && QGuiApplication::primaryScreen())
    picture = QGuiApplication::primaryScreen()->grabWindow(0);
  QPoint screenOrigin(0, 0);
  if (picture.isNull()) {
    picture = frame_.grab();
    screenOrigin = frame_.mapToGlobal(QPoint(0, 0));
  }
  // A dialog open over the window is drawn in at its place: without a window
  // manager (Xvfb, offscreen) the screen grab does not always hold it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &frame_) {
    const QPoint origin = modal->mapToGlobal(QPoint(0, 0)) - screenOrigin;
    QPainter painter(&picture);
    painter.drawPixmap(origin, modal->grab());
  }
  return picture.save(path, "PNG");
}

void ShellScript::step() {
  if (at_ >= lines_.size()) return;
  const QString line = lines_[at_].trimmed();
  ++at_;
  if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) return next(0);
  const QString command = line.section(QLatin1Char(' '), 0, 0);
  const QString arg = line.section(QLatin1Char(' '), 1).trimmed();
  CKelvraTarnwellProjApp& app = frame_.app();

  if (command == QStringLiteral("logfolder")) {
    QDir().mkpath(arg);
    logFolder_ = QDir(arg).absolutePath() + QLatin1Char('/');
  } else if (command == QStringLiteral("open")) {
    const QString file = QFileInfo(arg).absoluteFilePath();
    const QString folder = logFolder_.isEmpty() ? QFileInfo(file).absolutePath() + QLatin1Char('/') : logFolder_;
    auto previous = frame_.openSettings;
    frame_.openSettings = [&app, file, folder] {
      app.dataFilePath = core(file);
      app.logFolder = core(folder);
      app.recoveryMode = kStandardRecovery;
      return true;
    };
    frame_.runCommand(kCmdOpen);
    frame_.openSettings = previous;
  } else if (command == QStringLiteral("opendialog")) {
    const QString file = QFileInfo(arg.section(QLatin1Char(' '), 0, 0)).absoluteFilePath();
    const QString shot = arg.section(QLatin1Char(' '), 1, 1);
    const QString folder = logFolder_.isEmpty() ? QFileInfo(file).absolutePath() : logFolder_;
    bool pictured = true;
    auto previous = frame_.runOpenDialog;
    frame_.runOpenDialog = [this, file, folder, shot, &pictured](CKelvraFileSettingDlg& dlg) {
      dlg.chooseDataFile = [file] { return file; };
      dlg.chooseLogFolder = [folder] { return folder; };
      QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.dataFileButton()->click();
        dlg.logFolderButton()->click();
        dlg.showDeletedBox()->setChecked(true);
      });
      QTimer::singleShot(kSettleMs * 2, &dlg, [this, &dlg, shot, &pictured] {
        pictured = picture(shot);
        dlg.okButton()->click();
      });
      return dlg.exec() == QDialog::Accepted;
    };
    frame_.runCommand(kCmdOpen);
    frame_.runOpenDialog = previous;
    if (!pictured) return fail(QStringLiteral("cannot write ") + shot);
  } else if (command == QStringLiteral("check")) {
    const TreeNode node = findNode(arg);
    if (node == kNoNode) return fail(QStringLiteral("no node ") + arg);
    frame_.workspace().browser.tree.model.setChecked(node, true);
  } else if (command == QStringLiteral("savedialog")) {
    const QStringList parts = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool sqlite = !parts.isEmpty() && parts[0] == QStringLiteral("sqlite");
    const bool scripts = sqlite || (!parts.isEmpty() && parts[0] == QStringLiteral("scripts"));
    if (parts.size() != (scripts ? 3 : 2)) return fail(QStringLiteral("savedialog needs its arguments"));
    const QString folder = scripts ? QFileInfo(parts[1]).absoluteFilePath() : QString();
    const QString shot = parts.last();
    if (sqlite)
      QDir().mkpath(QFileInfo(folder).absolutePath());
    else if (scripts)
      QDir().mkpath(folder);
    bool pictured = true;
    auto previous = frame_.runSaveDialog;
    frame_.runSaveDialog = [this, scripts, sqlite, folder, shot, &pictured](CKelvraToolsSaveDlg& dlg) {
      QTimer::singleShot(0, &dlg, [&dlg, scripts, sqlite, folder] {
        if (sqlite) {
          dlg.chooseSqliteFile = [folder] { return folder; };
          dlg.sqliteChoice()->click();
        } else if (scripts) {
          dlg.scriptsChoice()->click();
          dlg.scriptFolderEdit()->setText(QDir::toNativeSeparators(folder));
        } else {
          dlg.serverList()->setEditText(QStringLiteral("localhost"));
          dlg.databaseEdit()->setText(QStringLiteral("RecoveredDemo"));
        }
      });
      QTimer::singleShot(kSettleMs * 2, &dlg, [this, &dlg, scripts, shot, &pictured] {
        pictured = picture(shot);
        if (scripts)
          dlg.okButton()->click();
        else
          dlg.cancelButton()->click();
      });
      return dlg.exec() == QDialog::Accepted;
    };
    frame_.runCommand(kCmdSave);
    frame_.runSaveDialog = previous;
    if (!pictured) return fail(QStringLiteral("cannot write ") + shot);
  } else if (command == QStringLiteral("csv") || command == QStringLiteral("savesnapshot") ||
             command == QStringLiteral("loadsnapshot")) {
    const QString file = QFileInfo(arg).absoluteFilePath();
    // The commands' own boxes are modal on this thread; they are closed
    // after a moment so that the script goes on.
    QTimer closer;
    closer.setInterval(kSettleMs);
    connect(&closer, &QTimer::timeout, this, &ShellScript::closeWorkerBoxes);
    closer.start();
    auto previous = frame_.chooseFile;
    frame_.chooseFile = [file](const QString&, const QString&, bool, const QString&) { return file; };
    frame_.runCommand(command == QStringLiteral("csv")            ? kCmdSaveCsv
                      : command == QStringLiteral("savesnapshot") ? kCmdSaveSnapshot
                                                                  : kCmdLoadSnapshot);
    frame_.chooseFile = previous;
    closeWorkerBoxes();
  } else if (command == QStringLiteral("wait")) {
    if (app.processRunning.load() != 0) {
      --at_;
      return next(kPollMs);
    }
    frame_.waitForWorker();
    closeWorkerBoxes();
  } else if (command == QStringLiteral("click")) {
    const TreeNode node = findNode(arg);
    if (node == kNoNode) return fail(QStringLiteral("no node ") + arg);
    frame_.treeLabelClicked(node);
  } else if (command == QStringLiteral("expand")) {
    const TreeNode node = findNode(arg);
    if (node == kNoNode) return fail(QStringLiteral("no node ") + arg);
    frame_.fileView()->tree()->expand(frame_.treeModel()->indexOf(node));
  } else if (command == QStringLiteral("waitsplash")) {
    if (frame_.splash()) {
      --at_;
      return next(kPollMs);
    }
  } else if (command == QStringLiteral("next")) {
    frame_.nextRecords();
  } else if (command == QStringLiteral("previous")) {
    frame_.previousRecords();
  } else if (command == QStringLiteral("filter")) {
    frame_.pager()->filterBox()->setText(arg);
  } else if (command == QStringLiteral("treefilter")) {
    frame_.fileView()->filterBox()->setText(arg);
  } else if (command == QStringLiteral("about")) {
    frame_.runCommand(kCmdAbout);
  } else if (command == QStringLiteral("closeabout")) {
    frame_.aboutBox()->accept();
  } else if (command == QStringLiteral("size")) {
    frame_.showNormal();
    frame_.resize(arg.section(QLatin1Char(' '), 0, 0).toInt(), arg.section(QLatin1Char(' '), 1, 1).toInt());
  } else if (command == QStringLiteral("shot")) {
    if (!picture(arg)) return fail(QStringLiteral("cannot write ") + arg);
  } else if (command == QStringLiteral("quit")) {
    QCoreApplication::exit(0);
    return;
  } else {
    return fail(QStringLiteral("unknown command ") + command);
  }
  next(kSettleMs);
}
