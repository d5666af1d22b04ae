#pragma once
// The main window: ribbon, caption bar, the tree and output panes, the
// records view and the status bar. It owns the workspace of the current run,
// forwards the ribbon's commands, the tree's label clicks and the pager's
// buttons to the core, and draws what the core's models and UiPort requests
// say. It decides nothing the core decides.

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browse/ObjectTree.h"
#include "shell/CSplashScreenEx.h"

class CFileView;
class CKelvraFileSettingDlg;
class CKelvraToolsSaveDlg;
class DataAccess;
class CKelvraAboutDlg;
class CKelvraStatic;
class CKelvraTarnwellProjApp;
class COutputWnd;
class CRibbonBar;
class CRibbonStatusBarCls;
class CaptionBar;
class FrameCommands;
class SaveCommand;
class MessageBoxes;
class ObjectTreeModel;
class QDockWidget;
class QTimer;
class ShellUiPort;
class UiCallQueue;
class Workspace;

struct MainFrameOptions {
  // The boxes of the program (default: Qt message boxes); not owned.
  MessageBoxes* boxes = nullptr;
  // Opens web pages and e-mails (default: the desktop's handler).
  std::function<void(const QUrl&)> openUrl;
  bool showSplash = true;
  // The live export's way to the servers (default: ODBC); not owned.
  DataAccess* dataAccess = nullptr;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  using Options = MainFrameOptions;

  explicit CMainFrame(CKelvraTarnwellProjApp& app, Options options = {});
  ~CMainFrame() override;

  // The Open command's settings step: fills the data file, the log folder
  // and the mode of the run-wide state; false when cancelled.
  std::function<bool()> openSettings;
  // Shows the open-file settings dialog of the default openSettings and
  // the save options dialog of Save; true when closed with OK (default:
  // modal exec). Tests and the GUI script drive the dialogs through these.
  std::function<bool(CKelvraFileSettingDlg&)> runOpenDialog;
  std::function<bool(CKelvraToolsSaveDlg&)> runSaveDialog;
  // The server names for the save dialog's list (default: the driver
  // manager's browse answer and data sources).
  std::function<std::vector<std::u16string>()> enumerateServers;
  // The file choosers of the snapshot and CSV commands: the chosen path,
  // empty when cancelled.
  std::function<QString(const QString& title, const QString& filter, bool forSaving, const QString& proposed)>
      chooseFile;

  // The Open command on a data file named at start-up, without the settings
  // step: standard mode, the log in the default log folder.
  void openDataFile(const QString& path);
  // A ribbon command by id (the buttons call this).
  void runCommand(int command);
  // A click on a tree node's label.
  void treeLabelClicked(TreeNode node);
  void nextRecords();
  void previousRecords();
  // Waits for the current worker to end while serving its requests.
  void waitForWorker();

  Workspace& workspace() { return *workspace_; }
  CKelvraTarnwellProjApp& app() { return app_; }
  CRibbonBar* ribbon() const { return ribbon_; }
  CaptionBar* captionBar() const { return caption_; }
  CFileView* fileView() const { return fileView_; }
  COutputWnd* outputPane() const { return output_; }
  CKelvraStatic* pager() const { return pager_; }
  CRibbonStatusBarCls* ribbonStatusBar() const { return status_; }
  QDockWidget* treeDock() const { return treeDock_; }
  QDockWidget* outputDock() const { return outputDock_; }
  CKelvraAboutDlg* aboutBox() const { return about_; }
  CSplashScreenEx* splash() const { return splash_; }
  ObjectTreeModel* treeModel() const { return treeModel_; }
  UiCallQueue& callQueue() { return *queue_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs a command that may wait for a worker (see UiCallQueue).
  void whileWaiting(const std::function<void()>& command);
  void refreshCommandStates();
  void connectCore();
  bool defaultOpenSettings();
  void saveCommand();
  void fillOpenSettings(const QString& dataFile);
  static QString defaultLogFolder();
  QString defaultChooseFile(const QString& title, const QString& filter, bool forSaving, const QString& proposed);
  QUrl helpPage() const;

  CKelvraTarnwellProjApp& app_;
  std::unique_ptr<MessageBoxes> ownBoxes_;
  MessageBoxes* boxes_;
  std::function<void(const QUrl&)> openUrl_;
  std::unique_ptr<UiCallQueue> queue_;
  std::unique_ptr<ShellUiPort> ui_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<FrameCommands> commands_;
  std::unique_ptr<SaveCommand> save_;
  std::unique_ptr<DataAccess> ownDataAccess_;
  DataAccess* dataAccess_ = nullptr;

  CRibbonBar* ribbon_ = nullptr;
  CaptionBar* caption_ = nullptr;
  CFileView* fileView_ = nullptr;
  COutputWnd* output_ = nullptr;
  CKelvraStatic* pager_ = nullptr;
  CRibbonStatusBarCls* status_ = nullptr;
  QDockWidget* treeDock_ = nullptr;
  QDockWidget* outputDock_ = nullptr;
  ObjectTreeModel* treeModel_ = nullptr;
  CKelvraAboutDlg* about_ = nullptr;
  QPointer<CSplashScreenEx> splash_;
  QTimer* stopPoll_ = nullptr;
};
