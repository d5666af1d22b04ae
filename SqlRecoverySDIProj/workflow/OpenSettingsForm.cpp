#include "workflow/OpenSettingsForm.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "backup/BackupDatabase.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"

const std::u16string kOpenSettingsTitle = u"选择MDF文件,自动加载NDF文件,";
const std::u16string kStandardModeText = u"标准恢复模式";
const std::u16string kAdvancedModeText = u"高级恢复模式";
const std::u16string kSelectValidMdfText = u"Please select valid mdf file.";
const std::u16string kSelectValidSqlPathText = u"Please select valid SQL file path to continue the recovery process.";
const std::u16string kSelectValidLogPathText = u"Please select valid Log file path to continue the recovery process.";
const std::u16string kLogFolderPickerTitle = u"Select location to save Log file(s).";

namespace {

bool isBackupFile(const std::u16string& path) {
  auto source = openFileByteSource(path);
  return source && BackupDatabase::looksLikeBackup(*source);
}

bool exists(const std::u16string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(pathOf(path), ec);
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string trimmed(const std::u16string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string upper(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

}  // namespace

OpenSettingsForm::OpenSettingsForm(CKelvraTarnwellProjApp& app, std::u16string defaultLogFolder)
    : logFolder(std::move(defaultLogFolder)), app_(app) {
  chooseAutoDetect();
  for (const auto& [id, info] : app.collationMap)
    collations_.push_back({info.name, static_cast<std::int64_t>(static_cast<std::uint32_t>(id))});
  std::stable_sort(collations_.begin(), collations_.end(),
                   [](const CollationChoice& a, const CollationChoice& b) { return a.name < b.name; });
  // Selecting the first entry is the list's own start; it chooses nothing.
  collationIndex_ = collations_.empty() ? -1 : 0;
}

void OpenSettingsForm::chooseAutoDetect() {
  autoDetect_ = true;
  app_.autoDetectCharset = 1;
}

void OpenSettingsForm::chooseSpecified() {
  autoDetect_ = false;
  app_.autoDetectCharset = 0;
}

void OpenSettingsForm::selectCollation(int index) {
  if (index < 0 || index >= static_cast<int>(collations_.size())) {
    collationIndex_ = -1;
    return;
  }
  collationIndex_ = index;
  app_.chosenCollationId = collations_[static_cast<std::size_t>(index)].id;
}

bool OpenSettingsForm::dataFileChosen(const std::u16string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(pathOf(path), ec)) return false;
  dataFile = path;
  return true;
}

bool OpenSettingsForm::logFolderChosen(const std::u16string& path) {
  const std::u16string folder = trimmed(path);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(pathOf(folder), ec)) return false;
  logFolder = folder;
  return true;
}

bool OpenSettingsForm::secondaryFilesChosen(const std::vector<std::u16string>& paths) {
  bool all = true;
  for (const std::u16string& raw : paths) {
    const std::u16string path = trimmed(raw);
    std::error_code ec;
    const bool usable = !path.empty() && (std::filesystem::is_regular_file(pathOf(path), ec) ||
                                          std::filesystem::is_directory(pathOf(path), ec));
    if (!usable) {
      all = false;
      continue;
    }
    if (std::find(secondaryFiles.begin(), secondaryFiles.end(), path) == secondaryFiles.end())
      secondaryFiles.push_back(path);
  }
  return all;
}

std::u16string OpenSettingsForm::secondaryFilesText() const {
  std::u16string text;
  for (const std::u16string& path : secondaryFiles) text += (text.empty() ? u"" : u"; ") + path;
  return text;
}

std::optional<std::u16string> OpenSettingsForm::confirm() {
  const std::u16string path = dataFile;
  // A backup is taken as a data file is: by its name, or by its first bytes
  // whatever its name.
  const bool named =
      upper(path).find(u".MDF") != std::u16string::npos || upper(path).find(u".BAK") != std::u16string::npos;
  if (!exists(path) || (!named && !isBackupFile(path))) return kSelectValidSqlPathText;
  std::u16string folder = logFolder;
  if (!exists(folder)) return kSelectValidLogPathText;
  // The log file name is appended to the folder as it stands.
  if (folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  app_.logFolder = folder;
  app_.dataFilePath = path;
  app_.secondaryPaths = secondaryFiles;
  if (modeIndex == 0)
    app_.recoveryMode = kStandardRecovery;
  else if (modeIndex == 1)
    app_.recoveryMode = kAdvancedRecovery;
  app_.LegacyLayout = legacyLayout ? 1 : 0;
  app_.showDeletedRecords = showDeleted ? 1 : 0;
  app_.deepScanDeletedRecords = deepScan ? 1 : 0;
  return std::nullopt;
}
