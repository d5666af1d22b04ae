#pragma once
// The open-file settings dialog of the Open command: draws the core's
// OpenSettingsForm and forwards every click to it.

#include <QDialog>
#include <QStringList>
#include <functional>

#include "workflow/OpenSettingsForm.h"

class CKelvraTarnwellProjApp;
class MessageBoxes;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CKelvraFileSettingDlg : public QDialog {
  Q_OBJECT

 public:
  CKelvraFileSettingDlg(CKelvraTarnwellProjApp& app, MessageBoxes& boxes, QWidget* parent = nullptr);

  // The pickers (default: Qt's dialogs); an empty answer means cancelled.
  std::function<QString()> chooseDataFile;
  std::function<QString()> chooseLogFolder;
  // The secondary-file picker: the files chosen (none on cancel).
  std::function<QStringList()> chooseSecondaryFiles;

  // The user's desktop folder (created when missing); the home folder where
  // there is no desktop.
  static QString defaultLogFolder();
  // The data-file picker: "*.mdf" in any case, existing files only.
  static QFileDialog* makeDataFileDialog(QWidget* parent);

  const OpenSettingsForm& form() const { return form_; }
  QLineEdit* dataFileEdit() const { return dataEdit_; }
  QPushButton* dataFileButton() const { return dataButton_; }
  QComboBox* modeList() const { return modeList_; }
  QCheckBox* legacyBox() const { return legacy_; }
  QCheckBox* showDeletedBox() const { return showDeleted_; }
  QCheckBox* deepScanBox() const { return deepScan_; }
  QRadioButton* autoDetectRadio() const { return autoDetect_; }
  QRadioButton* specifiedRadio() const { return specified_; }
  QComboBox* collationList() const { return collations_; }
  QLineEdit* logFolderEdit() const { return logEdit_; }
  QPushButton* logFolderButton() const { return logButton_; }
  QLineEdit* secondaryFilesEdit() const { return ndfEdit_; }
  QPushButton* secondaryFilesButton() const { return ndfButton_; }
  QPushButton* secondaryFilesClearButton() const { return ndfClear_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* closeButton() const { return close_; }

 private:
  void browseDataFile();
  void browseLogFolder();
  void browseSecondaryFiles();
  void confirm();
  void syncCharset();

  OpenSettingsForm form_;
  MessageBoxes& boxes_;
  QLineEdit* dataEdit_ = nullptr;
  QPushButton* dataButton_ = nullptr;
  QComboBox* modeList_ = nullptr;
  QCheckBox* legacy_ = nullptr;
  QCheckBox* showDeleted_ = nullptr;
  QCheckBox* deepScan_ = nullptr;
  QRadioButton* autoDetect_ = nullptr;
  QRadioButton* specified_ = nullptr;
  QComboBox* collations_ = nullptr;
  QLineEdit* logEdit_ = nullptr;
  QPushButton* logButton_ = nullptr;
  QLineEdit* ndfEdit_ = nullptr;
  QPushButton* ndfButton_ = nullptr;
  QPushButton* ndfClear_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* close_ = nullptr;
};
