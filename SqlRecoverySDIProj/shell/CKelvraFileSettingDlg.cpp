#include "shell/CKelvraFileSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "common/CKelvraTarnwellProjApp.h"
#include "shell/MessageBoxes.h"
#include "shell/QtText.h"

CKelvraFileSettingDlg::CKelvraFileSettingDlg(CKelvraTarnwellProjApp& app, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), form_(app, core(defaultLogFolder())), boxes_(boxes) {
  setObjectName(QStringLiteral("openSettingsDialog"));
  setWindowTitle(qt(kOpenSettingsTitle));
  setModal(true);

  auto* grid = new QGridLayout;
  dataEdit_ = new QLineEdit;
  dataEdit_->setReadOnly(true);
  dataButton_ = new QPushButton(QStringLiteral("..."));
  grid->addWidget(new QLabel(QString::fromUtf16(u"MDF文件路径:")), 0, 0);
  grid->addWidget(dataEdit_, 0, 1);
  grid->addWidget(dataButton_, 0, 2);

  modeList_ = new QComboBox;
  modeList_->addItem(qt(kStandardModeText));
  modeList_->addItem(qt(kAdvancedModeText));
  modeList_->setCurrentIndex(0);
  grid->addWidget(new QLabel(QString::fromUtf16(u"选择恢复模式:")), 1, 0);
  grid->addWidget(modeList_, 1, 1, 1, 2);

  legacy_ = new QCheckBox(QString::fromUtf16(u"严重损坏时勾选是否是7.0 OR SQL 2000"));
  legacy_->setToolTip(QStringLiteral(
      "Kept with the run's settings only: every run reads the catalog layout (7.0/2000 or later) from the file "
      "itself, so this box does not change how the file is read."));
  showDeleted_ = new QCheckBox(QString::fromUtf16(u"显示删除记录"));
  deepScan_ = new QCheckBox(QString::fromUtf16(u"深度挖掘删除记录"));
  grid->addWidget(legacy_, 2, 0, 1, 3);
  grid->addWidget(showDeleted_, 3, 0, 1, 3);
  grid->addWidget(deepScan_, 4, 0, 1, 3);

  auto* charset = new QGroupBox(QString::fromUtf16(u"字符集设置:"));
  auto* charsetRow = new QHBoxLayout(charset);
  autoDetect_ = new QRadioButton(QString::fromUtf16(u"自动检测"));
  specified_ = new QRadioButton(QString::fromUtf16(u"指定"));
  collations_ = new QComboBox;
  for (const CollationChoice& c : form_.collations()) collations_->addItem(qt(c.name), QVariant::fromValue(c.id));
  collations_->setCurrentIndex(form_.collationIndex());
  charsetRow->addWidget(autoDetect_);
  charsetRow->addWidget(specified_);
  charsetRow->addWidget(collations_, 1);
  grid->addWidget(charset, 5, 0, 1, 3);

  logEdit_ = new QLineEdit(qt(form_.logFolder));
  logEdit_->setReadOnly(true);
  logButton_ = new QPushButton(QStringLiteral("..."));
  grid->addWidget(new QLabel(QString::fromUtf16(u"选择工作流程路径:")), 6, 0);
  grid->addWidget(logEdit_, 6, 1);
  grid->addWidget(logButton_, 6, 2);

  // Secondary files on other mounts or under other names: each is matched
  // to its file id by its own pages (files beside the primary one are found
  // without this).
  ndfEdit_ = new QLineEdit;
  ndfEdit_->setObjectName(QStringLiteral("secondaryFilesEdit"));
  ndfEdit_->setReadOnly(true);
  ndfEdit_->setPlaceholderText(QStringLiteral("Found beside the MDF file when none are named"));
  ndfButton_ = new QPushButton(QStringLiteral("..."));
  ndfClear_ = new QPushButton(QStringLiteral("Clear"));
  auto* ndfButtons = new QHBoxLayout;
  ndfButtons->addWidget(ndfButton_);
  ndfButtons->addWidget(ndfClear_);
  grid->addWidget(new QLabel(QStringLiteral("NDF files:")), 7, 0);
  grid->addWidget(ndfEdit_, 7, 1);
  grid->addLayout(ndfButtons, 7, 2);
  grid->setColumnStretch(1, 1);

  ok_ = new QPushButton(QString::fromUtf16(u"确定"));
  ok_->setDefault(true);
  close_ = new QPushButton(QString::fromUtf16(u"关闭"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // 375 x 184 dialog units at the usual 8-point font.
  resize(660, 360);

  syncCharset();
  chooseDataFile = [this] {
    QFileDialog* dialog = makeDataFileDialog(this);
    const bool chosen = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    const QString path = chosen ? dialog->selectedFiles().constFirst() : QString();
    delete dialog;
    return path;
  };
  chooseLogFolder = [this] {
    return QFileDialog::getExistingDirectory(this, qt(kLogFolderPickerTitle), logEdit_->text(),
                                             QFileDialog::ShowDirsOnly);
  };

  chooseSecondaryFiles = [this] {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters({QStringLiteral(".ndf Files (*.ndf)"), QStringLiteral("All files (*)")});
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
  };

  connect(dataButton_, &QPushButton::clicked, this, &CKelvraFileSettingDlg::browseDataFile);
  connect(ndfButton_, &QPushButton::clicked, this, &CKelvraFileSettingDlg::browseSecondaryFiles);
  connect(ndfClear_, &QPushButton::clicked, this, [this] {
    form_.secondaryFiles.clear();
    ndfEdit_->clear();
  });
  connect(logButton_, &QPushButton::clicked, this, &CKelvraFileSettingDlg::browseLogFolder);
  connect(autoDetect_, &QRadioButton::clicked, this, [this] {
    form_.chooseAutoDetect();
    syncCharset();
  });
  connect(specified_, &QRadioButton::clicked, this, [this] {
    form_.chooseSpecified();
    syncCharset();
  });
  connect(collations_, &QComboBox::currentIndexChanged, this, [this](int index) { form_.selectCollation(index); });
  connect(ok_, &QPushButton::clicked, this, &CKelvraFileSettingDlg::confirm);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

QString CKelvraFileSettingDlg::defaultLogFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  QDir().mkpath(folder);
  return QDir::toNativeSeparators(folder);
}

QFileDialog* CKelvraFileSettingDlg::makeDataFileDialog(QWidget* parent) {
  auto* dialog = new QFileDialog(parent);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setDefaultSuffix(QStringLiteral("mdf"));
  // Qt's own dialog matches name filters without regard to case, so a file
  // written as X.MDF on a case-sensitive file system is offered too; the
  // desktop's native dialogs do not all do that.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  // Backups are opened as data files are.
  dialog->setNameFilters({QStringLiteral(".mdf Files (*.mdf)"), QStringLiteral(".bak Files (*.bak)")});
  dialog->selectFile(QStringLiteral("*.mdf"));
  return dialog;
}

void CKelvraFileSettingDlg::syncCharset() {
  autoDetect_->setChecked(form_.autoDetect());
  specified_->setChecked(!form_.autoDetect());
  collations_->setEnabled(form_.collationListEnabled());
}

void CKelvraFileSettingDlg::browseDataFile() {
  const QString path = chooseDataFile ? chooseDataFile() : QString();
  if (path.isEmpty()) return;
  if (!form_.dataFileChosen(core(path))) {
    boxes_.show(MessageBoxes::Icon::Information, qt(kSelectValidMdfText));
    return;
  }
  dataEdit_->setText(qt(form_.dataFile));
}

void CKelvraFileSettingDlg::browseLogFolder() {
  const QString path = chooseLogFolder ? chooseLogFolder() : QString();
  if (path.isEmpty()) return;
  if (form_.logFolderChosen(core(path))) logEdit_->setText(qt(form_.logFolder));
}

void CKelvraFileSettingDlg::browseSecondaryFiles() {
  const QStringList paths = chooseSecondaryFiles ? chooseSecondaryFiles() : QStringList();
  if (paths.isEmpty()) return;
  std::vector<std::u16string> chosen;
  for (const QString& p : paths) chosen.push_back(core(p));
  if (!form_.secondaryFilesChosen(chosen))
    boxes_.show(MessageBoxes::Icon::Information, QStringLiteral("Please select valid NDF files."));
  ndfEdit_->setText(qt(form_.secondaryFilesText()));
}

void CKelvraFileSettingDlg::confirm() {
  form_.modeIndex = modeList_->currentIndex();
  form_.legacyLayout = legacy_->isChecked();
  form_.showDeleted = showDeleted_->isChecked();
  form_.deepScan = deepScan_->isChecked();
  if (const auto refusal = form_.confirm()) {
    boxes_.show(MessageBoxes::Icon::Information, qt(*refusal));
    return;
  }
  accept();
}
