#pragma once
// The save options dialog of the Save command: draws the core's
// SaveOptionsForm and forwards every click to it. The password edit shows no
// text, and the typed password lives only in the form and the run-wide
// export options, never in a settings store.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "export/database/SaveOptionsForm.h"

class CKelvraTarnwellProjApp;
class UiPort;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class CKelvraToolsSaveDlg : public QDialog {
  Q_OBJECT

 public:
  CKelvraToolsSaveDlg(CKelvraTarnwellProjApp& app, UiPort& ui, QWidget* parent = nullptr);
  ~CKelvraToolsSaveDlg() override;

  // The server names of the network (default: none).
  std::function<std::vector<std::u16string>()> enumerateServers;
  // Starts the connection test's search on a worker; its lines come back
  // through appendTestLog.
  std::function<void(ProviderSearchRequest)> startTest;
  // The folder picker (default: Qt's); empty when cancelled.
  std::function<QString()> chooseFolder;
  // The SQLite file chooser (default: Qt's save-file dialog); empty when
  // cancelled.
  std::function<QString()> chooseSqliteFile;

  // The dialog's start step that fills the server list; the constructor
  // leaves it to the caller so that enumerateServers can be set first.
  void refillServers();
  // A line of the connection test (UI thread).
  void appendTestLog(const QString& line);
  QStringList testLogLines() const;

  const SaveOptionsForm& form() const { return form_; }
  QCheckBox* databaseChoice() const { return databaseChoice_; }
  QCheckBox* scriptsChoice() const { return scriptsChoice_; }
  QCheckBox* sqliteChoice() const { return sqliteChoice_; }
  QLineEdit* sqlitePathEdit() const { return sqlitePath_; }
  QPushButton* sqliteBrowseButton() const { return sqliteBrowse_; }
  QComboBox* serverList() const { return servers_; }
  QPushButton* refreshButton() const { return refresh_; }
  QLineEdit* databaseEdit() const { return database_; }
  QRadioButton* windowsRadio() const { return windows_; }
  QRadioButton* sqlServerRadio() const { return sqlServer_; }
  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QPushButton* testButton() const { return test_; }
  QTableWidget* testLog() const { return testLog_; }
  QLineEdit* scriptFolderEdit() const { return folder_; }
  QPushButton* browseButton() const { return browse_; }
  QCheckBox* oneInsertBox() const { return oneInsert_; }
  QCheckBox* inlineLargeBox() const { return inlineLarge_; }
  QCheckBox* schemaAndDataBox() const { return schemaAndData_; }
  QCheckBox* schemaOnlyBox() const { return schemaOnly_; }
  QCheckBox* allMaxBox() const { return allMax_; }
  QCheckBox* collateBox() const { return collate_; }
  QCheckBox* useExistingBox() const { return useExisting_; }
  QCheckBox* skipKeysBox() const { return skipKeys_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 public Q_SLOTS:
  void reject() override;

 private:
  void sync();
  void takeTexts();
  void onOk();
  void onTest();
  void onBrowse();
  void onSqliteChoice();
  void onSqliteBrowse();

  SaveOptionsForm form_;
  UiPort& ui_;
  QCheckBox* databaseChoice_ = nullptr;
  QCheckBox* scriptsChoice_ = nullptr;
  QCheckBox* sqliteChoice_ = nullptr;
  QLineEdit* sqlitePath_ = nullptr;
  QPushButton* sqliteBrowse_ = nullptr;
  QComboBox* servers_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QLineEdit* database_ = nullptr;
  QRadioButton* windows_ = nullptr;
  QRadioButton* sqlServer_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QPushButton* test_ = nullptr;
  QTableWidget* testLog_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  QCheckBox* oneInsert_ = nullptr;
  QCheckBox* inlineLarge_ = nullptr;
  QCheckBox* schemaAndData_ = nullptr;
  QCheckBox* schemaOnly_ = nullptr;
  QCheckBox* allMax_ = nullptr;
  QCheckBox* collate_ = nullptr;
  QCheckBox* useExisting_ = nullptr;
  QCheckBox* skipKeys_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
