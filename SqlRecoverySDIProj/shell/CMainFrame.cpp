#include "shell/CMainFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "common/CKelvraTarnwellProjApp.h"
#include "export/database/CSQLInfoEnumerator.h"
#include "export/database/OdbcDataAccess.h"
#include "export/database/ProviderDrivers.h"
#include "export/scripts/CsvExport.h"
#include "shell/CFileView.h"
#include "shell/CKelvraAboutDlg.h"
#include "shell/CKelvraFileSettingDlg.h"
#include "shell/CKelvraStatic.h"
#include "shell/CKelvraTarnwellProjView.h"
#include "shell/CKelvraToolsSaveDlg.h"
#include "shell/COutputWnd.h"
#include "shell/CRibbonBar.h"
#include "shell/CRibbonStatusBarCls.h"
#include "shell/CSplashScreenEx.h"
#include "shell/CaptionBar.h"
#include "shell/MessageBoxes.h"
#include "shell/ObjectTreeModel.h"
#include "shell/QtText.h"
#include "shell/ShellSettings.h"
#include "shell/ShellUiPort.h"
#include "shell/UiCallQueue.h"
#include "workflow/FrameCommands.h"
#include "workflow/SaveCommand.h"
#include "workflow/Workspace.h"

namespace {
// How often the Stop button looks at the busy flag between requests (the
// flag is also read after every request and command).
constexpr int kStopPollMs = 100;
// Wider than the original's 200 pixels, so that usual object names are not
// cut at the pane's edge.
constexpr int kTreePaneWidth = 340;
constexpr int kOutputPaneHeight = 100;
}  // namespace

CMainFrame::CMainFrame(CKelvraTarnwellProjApp& app, Options options)
    : app_(app),
      ownBoxes_(options.boxes ? nullptr : std::make_unique<QtMessageBoxes>(this)),
      boxes_(options.boxes ? options.boxes : ownBoxes_.get()),
      openUrl_(options.openUrl ? std::move(options.openUrl) : [](const QUrl& url) { QDesktopServices::openUrl(url); }),
      queue_(std::make_unique<UiCallQueue>()),
      ui_(std::make_unique<ShellUiPort>(app, *queue_, *boxes_)),
      workspace_(std::make_unique<Workspace>(app, *ui_)),
      commands_(std::make_unique<FrameCommands>(*workspace_)),
      save_(std::make_unique<SaveCommand>(*workspace_)),
      ownDataAccess_(options.dataAccess ? nullptr : std::make_unique<OdbcDataAccess>()),
      dataAccess_(options.dataAccess ? options.dataAccess : ownDataAccess_.get()) {
  setObjectName(QStringLiteral("mainFrame"));
  setWindowTitle(qt(kProductTitle));
  if (options.showSplash) {
    splash_ = new CSplashScreenEx(this);
    splash_->start();
  }

  QSettings settings;
  const int look = settings.value(shellsettings::kApplicationLookKey, shellsettings::kDefaultApplicationLook).toInt();
  settings.setValue(shellsettings::kApplicationLookKey, look);

  auto* top = new QWidget;
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);
  ribbon_ = new CRibbonBar(top);
  caption_ = new CaptionBar(top);
  topLayout->addWidget(ribbon_);
  topLayout->addWidget(caption_);
  setMenuWidget(top);

  status_ = new CRibbonStatusBarCls(this);
  setStatusBar(status_);

  treeModel_ = new ObjectTreeModel(workspace_->browser.tree, this);
  fileView_ = new CFileView(*treeModel_);
  treeDock_ = new QDockWidget(QStringLiteral("MS SQL Database Objects"), this);
  treeDock_->setObjectName(QStringLiteral("treePane"));
  treeDock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  treeDock_->setAllowedAreas(Qt::LeftDockWidgetArea);
  treeDock_->setWidget(fileView_);
  addDockWidget(Qt::LeftDockWidgetArea, treeDock_);

  output_ = new COutputWnd;
  outputDock_ = new QDockWidget(QStringLiteral("Output"), this);
  outputDock_->setObjectName(QStringLiteral("outputPane"));
  outputDock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  outputDock_->setAllowedAreas(Qt::BottomDockWidgetArea);
  outputDock_->setWidget(output_);
  addDockWidget(Qt::BottomDockWidgetArea, outputDock_);
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  resizeDocks({treeDock_}, {kTreePaneWidth}, Qt::Horizontal);
  resizeDocks({outputDock_}, {kOutputPaneHeight}, Qt::Vertical);

  auto* view = new CKelvraTarnwellProjView(workspace_->browser.recordsModel);
  pager_ = view->pager();
  setCentralWidget(view);

  about_ = new CKelvraAboutDlg(openUrl_, this);

  openSettings = [this] { return defaultOpenSettings(); };
  runOpenDialog = [](CKelvraFileSettingDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
  runSaveDialog = [](CKelvraToolsSaveDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
  enumerateServers = [this] {
    std::vector<std::u16string> names;
    const ProviderDrivers drivers = ProviderDrivers::defaults(dataAccess_->installedDrivers());
    CSQLInfoEnumerator().EnumerateServers(names, drivers.driverFor(providerNames().front()).driver);
    return names;
  };
  chooseFile = [this](const QString& title, const QString& filter, bool forSaving, const QString& proposed) {
    return defaultChooseFile(title, filter, forSaving, proposed);
  };

  connectCore();
  caption_->setText(qt(kInitialCaptionText));
  status_->progressBar()->hide();

  restoreGeometry(settings.value(shellsettings::kGeometryKey).toByteArray());
  restoreState(settings.value(shellsettings::kWindowStateKey).toByteArray());

  stopPoll_ = new QTimer(this);
  connect(stopPoll_, &QTimer::timeout, this, &CMainFrame::refreshCommandStates);
  stopPoll_->start(kStopPollMs);
  app_.outputLineCounter = 0;
  app_.logFile.close();
  refreshCommandStates();
}

CMainFrame::~CMainFrame() {
  stopPoll_->stop();
  // A worker borrows the workspace: stop it, wait for it while serving its
  // last requests, and only then take the models away from the widgets.
  if (app_.processRunning.load() == 1) app_.stopRequested = 1;
  queue_->whileWaitingForWorkers([this] { workspace_->waitIdle(); });
  app_.stopRequested = 0;
  workspace_->browser.tree.model.onChange = nullptr;
  workspace_->browser.recordsModel.onChange = nullptr;
  queue_->afterRequest = nullptr;
  ui_->surface = ShellUiPort::Surface{};
  save_.reset();
  commands_.reset();
  workspace_.reset();
}

void CMainFrame::connectCore() {
  ShellUiPort::Surface& s = ui_->surface;
  QProgressBar* bar = status_->progressBar();
  s.progressRange = [bar](int low, int high) {
    bar->setValue(0);
    bar->setRange(low, high);
  };
  s.progressPosition = [bar](int pos) { bar->setValue(pos); };
  s.showProgress = [bar](bool visible) { bar->setVisible(visible); };
  s.insertOutputRow = [this](int index, const QString& text) { output_->insertRow(index, text); };
  s.replaceOutputRow = [this](int index, const QString& text) { output_->replaceRow(index, text); };
  s.setCaption = [this](const QString& text) { caption_->setText(text); };
  s.setPagerText = [this](const std::u16string& text) { workspace_->browser.recordsModel.setText(text); };
  s.releaseEngineObjects = [this] { workspace_->releaseEngineObjects(); };

  workspace_->browser.tree.model.onChange = [this](TreeNode node) {
    queue_->call([this, node] { treeModel_->sync(node); });
  };
  workspace_->browser.recordsModel.onChange = [this](RecordsViewChange change) {
    queue_->call([this, change] { pager_->sync(change); });
  };
  queue_->afterRequest = [this] { refreshCommandStates(); };

  connect(ribbon_, &CRibbonBar::commandTriggered, this, &CMainFrame::runCommand);
  connect(fileView_, &CFileView::labelClicked, this, &CMainFrame::treeLabelClicked);
  connect(pager_, &CKelvraStatic::nextClicked, this, &CMainFrame::nextRecords);
  connect(pager_, &CKelvraStatic::previousClicked, this, &CMainFrame::previousRecords);
  connect(status_, &CRibbonStatusBarCls::linkActivated, this, [this] { openUrl_(shellsettings::kMakerSite); });
}

void CMainFrame::refreshCommandStates() {
  if (QToolButton* stop = ribbon_->button(kCmdStop)) stop->setEnabled(commands_ && commands_->stopEnabled());
}

void CMainFrame::whileWaiting(const std::function<void()>& command) {
  queue_->whileWaitingForWorkers(command);
  refreshCommandStates();
}

void CMainFrame::waitForWorker() {
  whileWaiting([this] { workspace_->waitIdle(); });
}

void CMainFrame::runCommand(int command) {
  switch (command) {
    case kCmdOpen:
      whileWaiting([this] {
        if (commands_->mayStartOperation() && openSettings && openSettings()) workspace_->startOpen();
      });
      break;
    case kCmdStop:
      workspace_->stopCommand();
      break;
    case kCmdSave:
      saveCommand();
      break;
    case kCmdSaveCsv: {
      const TreeNode selected = workspace_->browser.tree.model.selected();
      std::optional<std::u16string> label;
      if (selected != kNoNode) label = workspace_->browser.tree.model.label(selected);
      saveRecordsPageCsv(app_, *ui_, workspace_->browser.recordsModel.snapshot(), label,
                         [this](const std::u16string& proposed) -> std::optional<std::u16string> {
                           const QString path = chooseFile(QStringLiteral("Save table records in CSV"),
                                                           QStringLiteral("CSV Files (*.csv)"), true, qt(proposed));
                           if (path.isEmpty()) return std::nullopt;
                           return core(path);
                         });
      break;
    }
    case kCmdLoadSnapshot:
      whileWaiting([this] {
        if (!commands_->mayStartOperation()) return;
        const QString path =
            chooseFile(QStringLiteral("Load Snapshot"), QStringLiteral(".VNTMDB Files (*.MDBVNT)"), false, {});
        // The log goes where the open dialog last put it, else to the desktop
        // folder: the program's own folder is read-only once installed.
        if (!path.isEmpty())
          workspace_->startSnapshotRun(core(path), app_.logFolder.empty() ? core(defaultLogFolder()) : app_.logFolder);
      });
      break;
    case kCmdSaveSnapshot:
      whileWaiting([this] {
        if (!commands_->mayStartOperation()) return;
        const QString path =
            chooseFile(QStringLiteral("Save Snapshot"), QStringLiteral(".VNTMDB Files (*.MDBVNT)"), true, {});
        if (path.isEmpty()) return;
        workspace_->waitIdle();
        workspace_->saveSnapshotCommand(core(path));
      });
      break;
    case kCmdHelp:
      if (commands_->mayShowHelpOrAbout()) openUrl_(helpPage());
      break;
    case kCmdAbout:
      if (commands_->mayShowHelpOrAbout()) {
        about_->show();
        about_->raise();
      }
      break;
    default:
      break;
  }
  refreshCommandStates();
}

void CMainFrame::treeLabelClicked(TreeNode node) {
  whileWaiting([this, node] { workspace_->treeLabelClicked(node); });
}

void CMainFrame::nextRecords() {
  whileWaiting([this] { workspace_->nextRecordsCommand(); });
}

void CMainFrame::previousRecords() {
  whileWaiting([this] { workspace_->previousRecordsCommand(); });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  FrameCommands::CloseResult result = FrameCommands::CloseResult::Declined;
  whileWaiting([&] { result = commands_->closeRequested([this] { openUrl_(shellsettings::kProductPage); }); });
  if (result != FrameCommands::CloseResult::Close) {
    event->ignore();
    return;
  }
  QSettings settings;
  settings.setValue(shellsettings::kGeometryKey, saveGeometry());
  settings.setValue(shellsettings::kWindowStateKey, saveState());
  event->accept();
}

QUrl CMainFrame::helpPage() const {
  // The project's README: beside the program when installed with it, in the
  // source tree above the build folder during development.
  QDir dir(QCoreApplication::applicationDirPath());
  for (int up = 0; up < 4; ++up) {
    const QString readme = dir.filePath(QStringLiteral("README.md"));
    if (QFileInfo::exists(readme)) return QUrl::fromLocalFile(readme);
    if (!dir.cdUp()) break;
  }
  return shellsettings::kHelpPage;
}

bool CMainFrame::defaultOpenSettings() {
  CKelvraFileSettingDlg dialog(app_, *boxes_, this);
  return runOpenDialog && runOpenDialog(dialog);
}

void CMainFrame::saveCommand() {
  if (!commands_->saveMayShowDialog()) return;
  bool accepted = false;
  {
    // The dialog stays responsive to the connection test's worker: its
    // Test Log lines and boxes arrive while it is open.
    CKelvraToolsSaveDlg dialog(app_, *ui_, this);
    dialog.enumerateServers = enumerateServers;
    QPointer<CKelvraToolsSaveDlg> target(&dialog);
    dialog.startTest = [this, target](ProviderSearchRequest request) {
      whileWaiting([&] {
        save_->startConnectionTest(std::move(request), *dataAccess_, [this, target](const std::u16string& line) {
          queue_->call([target, line] {
            if (target) target->appendTestLog(qt(line));
          });
        });
      });
    };
    dialog.refillServers();
    accepted = runSaveDialog && runSaveDialog(dialog);
    // A test that was stopped may still be ending; its lines have nowhere
    // to go once the dialog is gone.
    waitForWorker();
  }
  if (!accepted) return;
  whileWaiting([this] { save_->start(dataAccess_); });
}

QString CMainFrame::defaultLogFolder() {
  // The desktop folder (created when missing), else the home folder.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  QDir().mkpath(folder);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

void CMainFrame::fillOpenSettings(const QString& dataFile) {
  // The log goes to the default folder, standard mode.
  const QString folder = defaultLogFolder();
  app_.dataFilePath = core(QFileInfo(dataFile).absoluteFilePath());
  app_.logFolder = core(folder);
  app_.recoveryMode = kStandardRecovery;
}

void CMainFrame::openDataFile(const QString& path) {
  const std::function<bool()> previous = openSettings;
  openSettings = [this, path] {
    fillOpenSettings(path);
    return true;
  };
  runCommand(kCmdOpen);
  openSettings = previous;
}

QString CMainFrame::defaultChooseFile(const QString& title, const QString& filter, bool forSaving,
                                      const QString& proposed) {
  return forSaving ? QFileDialog::getSaveFileName(this, title, proposed, filter)
                   : QFileDialog::getOpenFileName(this, title, proposed, filter);
}
