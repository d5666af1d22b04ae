#pragma once
// The rules of the open-file settings dialog, without the dialog: its
// defaults, what its radios and collation list change at once, what its
// pickers accept, and the checks and writes of its confirm button. The
// desktop dialog draws this form and forwards every click to it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CKelvraTarnwellProjApp;

extern const std::u16string kOpenSettingsTitle;       // "选择MDF文件,自动加载NDF文件,"
extern const std::u16string kStandardModeText;        // "标准恢复模式"
extern const std::u16string kAdvancedModeText;        // "高级恢复模式"
extern const std::u16string kSelectValidMdfText;      // "Please select valid mdf file."
extern const std::u16string kSelectValidSqlPathText;  // "Please select valid SQL file path to continue ..."
extern const std::u16string kSelectValidLogPathText;  // "Please select valid Log file path to continue ..."
extern const std::u16string kLogFolderPickerTitle;    // "Select location to save Log file(s)."

struct CollationChoice {
  std::u16string name;
  std::int64_t id = 0;  // the low 32 bits of the collation table's id
};

class OpenSettingsForm {
 public:
  // The opening steps: automatic detection (autoDetectCharset := 1), the
  // collation list sorted by name with its first entry selected, the log
  // folder given (the user's desktop in the desktop program), the rest empty.
  OpenSettingsForm(CKelvraTarnwellProjApp& app, std::u16string defaultLogFolder);

  // --- what the dialog shows ---
  std::u16string dataFile;
  std::u16string logFolder;
  // Secondary data files (or folders of them) named by the user, read
  // wherever they sit and matched to their file ids by their own pages.
  std::vector<std::u16string> secondaryFiles;
  int modeIndex = 0;  // 0 standard, 1 advanced, -1 none
  bool legacyLayout = false;
  bool showDeleted = false;
  bool deepScan = false;
  bool autoDetect() const { return autoDetect_; }
  const std::vector<CollationChoice>& collations() const { return collations_; }
  int collationIndex() const { return collationIndex_; }
  bool collationListEnabled() const { return !autoDetect_; }

  // --- actions that take effect at once, also when the dialog is closed ---
  void chooseAutoDetect();
  void chooseSpecified();
  // A selection in the collation list (-1: none).
  void selectCollation(int index);

  // --- the pickers ---
  // The data file picker returned path: false (the dialog shows
  // kSelectValidMdfText) when no file exists there.
  bool dataFileChosen(const std::u16string& path);
  // The folder picker returned path: trimmed, taken when it names a folder.
  bool logFolderChosen(const std::u16string& path);
  // The secondary-file picker returned paths: each that names a file or a
  // folder is added (once); false when one named neither.
  bool secondaryFilesChosen(const std::vector<std::u16string>& paths);
  // The list shown in the dialog: the paths joined by "; ".
  std::u16string secondaryFilesText() const;

  // The confirm button: the text of the box that keeps the dialog open, or
  // nothing when the choices were written into the run-wide state.
  std::optional<std::u16string> confirm();

 private:
  CKelvraTarnwellProjApp& app_;
  bool autoDetect_ = true;
  std::vector<CollationChoice> collations_;
  int collationIndex_ = -1;
};
