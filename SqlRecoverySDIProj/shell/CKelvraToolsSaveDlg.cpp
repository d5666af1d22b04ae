#include "shell/CKelvraToolsSaveDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"
#include "export/database/SecretText.h"
#include "shell/QtText.h"

namespace {
constexpr int kTestLogColumnWidth = 1500;
}

CKelvraToolsSaveDlg::CKelvraToolsSaveDlg(CKelvraTarnwellProjApp& app, UiPort& ui, QWidget* parent)
    : QDialog(parent), form_(app), ui_(ui) {
  setObjectName(QStringLiteral("saveOptionsDialog"));
  setWindowTitle(qt(kProductTitle));
  setModal(true);

  databaseChoice_ = new QCheckBox(QStringLiteral("Save into a SQL Server database"));
  scriptsChoice_ = new QCheckBox(QStringLiteral("Save as SQL scripts"));
  sqliteChoice_ = new QCheckBox(qt(kSqliteChoiceText));

  auto* server = new QGroupBox(QStringLiteral("SQL Server"));
  auto* sg = new QGridLayout(server);
  servers_ = new QComboBox;
  servers_->setEditable(true);
  refresh_ = new QPushButton(QStringLiteral("Refresh"));
  database_ = new QLineEdit;
  windows_ = new QRadioButton(QStringLiteral("Windows authentication"));
  sqlServer_ = new QRadioButton(QStringLiteral("SQL Server authentication"));
  // The radios are paired by the form, not by Qt's auto-exclusion.
  windows_->setAutoExclusive(false);
  sqlServer_->setAutoExclusive(false);
  user_ = new QLineEdit;
  password_ = new QLineEdit;
  password_->setEchoMode(QLineEdit::Password);
  test_ = new QPushButton(qt(kTestConnectionText));
  testLog_ = new QTableWidget(0, 1);
  testLog_->setHorizontalHeaderLabels({qt(kTestLogColumnText)});
  testLog_->setColumnWidth(0, kTestLogColumnWidth);
  testLog_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  testLog_->verticalHeader()->hide();
  testLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
  testLog_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  testLog_->setShowGrid(true);
  sg->addWidget(new QLabel(QStringLiteral("Server name:")), 0, 0);
  sg->addWidget(servers_, 0, 1);
  sg->addWidget(refresh_, 0, 2);
  sg->addWidget(new QLabel(QStringLiteral("Database name:")), 1, 0);
  sg->addWidget(database_, 1, 1, 1, 2);
  sg->addWidget(windows_, 2, 0, 1, 3);
  sg->addWidget(sqlServer_, 3, 0, 1, 3);
  sg->addWidget(new QLabel(QStringLiteral("User name:")), 4, 0);
  sg->addWidget(user_, 4, 1, 1, 2);
  sg->addWidget(new QLabel(QStringLiteral("Password:")), 5, 0);
  sg->addWidget(password_, 5, 1, 1, 2);
  sg->addWidget(test_, 6, 0, 1, 3);
  sg->addWidget(testLog_, 7, 0, 1, 3);
  sg->setColumnStretch(1, 1);

  auto* scripts = new QGroupBox(QStringLiteral("SQL scripts"));
  auto* fg = new QGridLayout(scripts);
  folder_ = new QLineEdit;
  browse_ = new QPushButton(QStringLiteral("..."));
  oneInsert_ = new QCheckBox(QStringLiteral("One INSERT statement per row"));
  fg->addWidget(new QLabel(QStringLiteral("Folder:")), 0, 0);
  fg->addWidget(folder_, 0, 1);
  fg->addWidget(browse_, 0, 2);
  fg->addWidget(oneInsert_, 1, 0, 1, 3);
  // For a server that cannot read the script folder (another host, a
  // container): no side files loaded with OPENROWSET.
  inlineLarge_ = new QCheckBox(QStringLiteral("Large values inside the scripts (no side files)"));
  fg->addWidget(inlineLarge_, 2, 0, 1, 3);
  fg->setColumnStretch(1, 1);

  auto* sqlite = new QGroupBox(QStringLiteral("SQLite"));
  auto* qg = new QGridLayout(sqlite);
  sqlitePath_ = new QLineEdit;
  sqliteBrowse_ = new QPushButton(QStringLiteral("..."));
  qg->addWidget(new QLabel(QStringLiteral("File:")), 0, 0);
  qg->addWidget(sqlitePath_, 0, 1);
  qg->addWidget(sqliteBrowse_, 0, 2);
  qg->setColumnStretch(1, 1);

  auto* options = new QGroupBox(QStringLiteral("Options"));
  auto* og = new QVBoxLayout(options);
  schemaAndData_ = new QCheckBox(QStringLiteral("Schema and data"));
  schemaOnly_ = new QCheckBox(QStringLiteral("Schema only"));
  allMax_ = new QCheckBox(QStringLiteral("All variable-length types as max"));
  collate_ = new QCheckBox(QStringLiteral("Add collation clauses"));
  useExisting_ = new QCheckBox(QStringLiteral("Use an existing database"));
  skipKeys_ = new QCheckBox(QStringLiteral("Do not save keys and indexes"));
  for (QCheckBox* box : {schemaAndData_, schemaOnly_, allMax_, collate_, useExisting_, skipKeys_}) og->addWidget(box);
  og->addStretch();

  ok_ = new QPushButton(QStringLiteral("OK"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(databaseChoice_);
  left->addWidget(server, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(scriptsChoice_);
  right->addWidget(scripts);
  right->addWidget(sqliteChoice_);
  right->addWidget(sqlite);
  right->addWidget(options, 1);
  columns->addLayout(left, 3);
  columns->addLayout(right, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addLayout(buttons);
  resize(900, 620);

  useExisting_->setChecked(form_.useExistingDatabase());
  sync();

  chooseFolder = [this] {
    return QFileDialog::getExistingDirectory(this, qt(kScriptFolderPickerTitle), folder_->text(),
                                             QFileDialog::ShowDirsOnly);
  };
  // The form asks before it replaces a file, once, at OK.
  chooseSqliteFile = [this] {
    return QFileDialog::getSaveFileName(this, qt(kSqliteFilePickerTitle), sqlitePath_->text(),
                                        QStringLiteral("SQLite database (*.sqlite *.db)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  };

  connect(databaseChoice_, &QCheckBox::clicked, this, [this] {
    form_.chooseDatabase();
    sync();
  });
  connect(scriptsChoice_, &QCheckBox::clicked, this, [this] {
    form_.chooseScripts();
    sync();
  });
  connect(sqliteChoice_, &QCheckBox::clicked, this, &CKelvraToolsSaveDlg::onSqliteChoice);
  connect(windows_, &QRadioButton::clicked, this, [this] {
    form_.chooseWindowsAuthentication();
    sync();
  });
  connect(sqlServer_, &QRadioButton::clicked, this, [this] {
    form_.chooseSqlServerAuthentication();
    sync();
  });
  connect(schemaAndData_, &QCheckBox::clicked, this, [this] {
    form_.chooseSchemaAndData();
    sync();
  });
  connect(schemaOnly_, &QCheckBox::clicked, this, [this] {
    form_.chooseSchemaOnly();
    sync();
  });
  connect(useExisting_, &QCheckBox::toggled, this, [this](bool on) { form_.setUseExistingDatabase(on); });
  connect(refresh_, &QPushButton::clicked, this, &CKelvraToolsSaveDlg::refillServers);
  connect(test_, &QPushButton::clicked, this, &CKelvraToolsSaveDlg::onTest);
  connect(browse_, &QPushButton::clicked, this, &CKelvraToolsSaveDlg::onBrowse);
  connect(sqliteBrowse_, &QPushButton::clicked, this, &CKelvraToolsSaveDlg::onSqliteBrowse);
  connect(ok_, &QPushButton::clicked, this, &CKelvraToolsSaveDlg::onOk);
  connect(cancel_, &QPushButton::clicked, this, &CKelvraToolsSaveDlg::reject);
}

CKelvraToolsSaveDlg::~CKelvraToolsSaveDlg() {
  password_->clear();
  wipeSecret(form_.password);
}

void CKelvraToolsSaveDlg::sync() {
  const SaveFormControls c = form_.controls();
  databaseChoice_->setChecked(form_.choice() == SaveOptionsForm::Choice::Database);
  scriptsChoice_->setChecked(form_.choice() == SaveOptionsForm::Choice::Scripts);
  sqliteChoice_->setChecked(form_.choice() == SaveOptionsForm::Choice::Sqlite);
  windows_->setChecked(form_.windowsAuthentication());
  sqlServer_->setChecked(!form_.windowsAuthentication());
  schemaAndData_->setChecked(form_.schemaAndData());
  schemaOnly_->setChecked(!form_.schemaAndData());
  servers_->setEnabled(c.serverList);
  test_->setEnabled(c.testButton);
  testLog_->setEnabled(c.testLog);
  database_->setEnabled(c.databaseName);
  windows_->setEnabled(c.authRadios);
  sqlServer_->setEnabled(c.authRadios);
  user_->setEnabled(c.login);
  password_->setEnabled(c.login);
  folder_->setEnabled(c.scriptFolder);
  browse_->setEnabled(c.browseButton);
  oneInsert_->setEnabled(c.oneInsertPerRow);
  inlineLarge_->setEnabled(c.inlineLargeValues);
  sqlitePath_->setEnabled(c.sqlitePath);
  sqliteBrowse_->setEnabled(c.sqliteBrowseButton);
}

void CKelvraToolsSaveDlg::takeTexts() {
  form_.serverName = core(servers_->currentText().trimmed());
  form_.databaseName = core(database_->text());
  form_.userName = core(user_->text());
  wipeSecret(form_.password);
  form_.password = core(password_->text());
  form_.scriptFolder = core(folder_->text());
  form_.sqlitePath = core(sqlitePath_->text());
  form_.oneInsertPerRow = oneInsert_->isChecked();
  form_.inlineLargeValues = inlineLarge_->isChecked();
  form_.allVariableAsMax = allMax_->isChecked();
  form_.addCollateClauses = collate_->isChecked();
  form_.skipKeysAndIndexes = skipKeys_->isChecked();
}

void CKelvraToolsSaveDlg::refillServers() {
  std::vector<std::u16string> names;
  refresh_->setEnabled(false);
  const bool ran = form_.refillServers(ui_, enumerateServers, names);
  if (ran) {
    servers_->clear();
    for (const std::u16string& name : names) servers_->addItem(qt(name));
    if (!names.empty()) servers_->setCurrentIndex(0);
  }
  refresh_->setEnabled(true);
}

void CKelvraToolsSaveDlg::appendTestLog(const QString& line) {
  const int row = testLog_->rowCount();
  testLog_->insertRow(row);
  testLog_->setItem(row, 0, new QTableWidgetItem(line));
  testLog_->scrollToBottom();
}

QStringList CKelvraToolsSaveDlg::testLogLines() const {
  QStringList out;
  for (int r = 0; r < testLog_->rowCount(); ++r) out << testLog_->item(r, 0)->text();
  return out;
}

void CKelvraToolsSaveDlg::onTest() {
  takeTexts();
  ProviderSearchRequest request;
  if (!form_.startTest(ui_, request)) return;
  testLog_->setRowCount(0);
  if (startTest) startTest(std::move(request));
}

void CKelvraToolsSaveDlg::onBrowse() {
  if (!form_.mayBrowse(ui_)) return;
  const QString path = chooseFolder ? chooseFolder() : QString();
  if (path.isEmpty()) return;
  if (form_.scriptFolderChosen(core(path))) folder_->setText(qt(form_.scriptFolder));
}

void CKelvraToolsSaveDlg::onSqliteChoice() {
  form_.chooseSqlite();
  sync();
  // Chosen without a file yet: the file is asked for at once.
  if (sqlitePath_->text().trimmed().isEmpty()) onSqliteBrowse();
}

void CKelvraToolsSaveDlg::onSqliteBrowse() {
  if (!form_.mayBrowse(ui_)) return;
  const QString path = chooseSqliteFile ? chooseSqliteFile() : QString();
  if (path.isEmpty()) return;
  if (form_.sqlitePathChosen(core(path))) sqlitePath_->setText(qt(form_.sqlitePath));
}

void CKelvraToolsSaveDlg::onOk() {
  takeTexts();
  if (form_.accept(ui_)) accept();
}

void CKelvraToolsSaveDlg::reject() {
  if (form_.mayCancel(ui_)) QDialog::reject();
}
