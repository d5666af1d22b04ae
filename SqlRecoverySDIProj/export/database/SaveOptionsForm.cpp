#include "export/database/SaveOptionsForm.h"

#include <filesystem>
#include <system_error>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/UiPort.h"
#include "export/database/SecretText.h"

const std::u16string kTestReminderText =
    u"Please click \"Test Database Connection button\" to check database connection successfully.";
const std::u16string kEnterDatabaseNameText = u"Please enter database name.";
const std::u16string kEnterServerNameText = u"Please enter server name.";
const std::u16string kEnterUserNameText = u"Please enter user name.";
const std::u16string kEnterPasswordText = u"Please enter password.";
const std::u16string kEnterScriptPathText = u"Please enter valid path to save SQL scripts.";
const std::u16string kAllMaxQuestionText = u"All variable length types will be saved as max";
const std::u16string kWaitForConnectionText = u"Please wait while program is database connection.";
const std::u16string kScriptFolderPickerTitle = u"Select location to save repaired file(s).";
const std::u16string kTestConnectionText = u"Test Database Connection";
const std::u16string kTestLogColumnText = u"Test Log";
const std::u16string kSqliteChoiceText = u"SQLite database file";
const std::u16string kEnterSqlitePathText = u"Please enter a path for the SQLite database file.";
const std::u16string kReplaceSqliteFileText = u"The SQLite database file already exists. Replace it?";
const std::u16string kSqliteFilePickerTitle = u"Select the SQLite database file to write.";

namespace {

const std::u16string kPleaseWait = u"Please wait for the running process.";

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string trimmed(const std::u16string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

SaveOptionsForm::SaveOptionsForm(CKelvraTarnwellProjApp& app) : app_(app) {
  chooseDatabase();
  chooseSchemaAndData();
}

bool SaveOptionsForm::useExistingDatabase() const { return app_.exportOptions.useExistingDatabase; }

SaveFormControls SaveOptionsForm::controls() const {
  SaveFormControls c;
  const bool database = choice_ == Choice::Database;
  c.serverList = c.testButton = c.testLog = c.databaseName = c.authRadios = database;
  c.scriptFolder = c.browseButton = c.oneInsertPerRow = c.inlineLargeValues = choice_ == Choice::Scripts;
  c.sqlitePath = c.sqliteBrowseButton = choice_ == Choice::Sqlite;
  // The login fields follow the radios alone: the script choice selects
  // Windows authentication, which disables them.
  c.login = !windowsAuth_;
  return c;
}

void SaveOptionsForm::chooseDatabase() {
  choice_ = Choice::Database;
  chooseWindowsAuthentication();
}

void SaveOptionsForm::chooseScripts() {
  choice_ = Choice::Scripts;
  chooseWindowsAuthentication();
}

void SaveOptionsForm::chooseSqlite() {
  choice_ = Choice::Sqlite;
  chooseWindowsAuthentication();
}

void SaveOptionsForm::chooseWindowsAuthentication() { windowsAuth_ = true; }
void SaveOptionsForm::chooseSqlServerAuthentication() { windowsAuth_ = false; }
void SaveOptionsForm::chooseSchemaAndData() { schemaAndData_ = true; }
void SaveOptionsForm::chooseSchemaOnly() { schemaAndData_ = false; }
void SaveOptionsForm::setUseExistingDatabase(bool on) { app_.exportOptions.useExistingDatabase = on; }

bool SaveOptionsForm::refillServers(UiPort& ui, const std::function<std::vector<std::u16string>()>& enumerate,
                                    std::vector<std::u16string>& names) {
  names.clear();
  if (app_.processRunning.load() == 1) {
    ui.infoBox(kPleaseWait);
    return false;
  }
  app_.processRunning = 1;
  if (enumerate) names = enumerate();
  app_.processRunning = 0;
  return true;
}

bool SaveOptionsForm::startTest(UiPort& ui, ProviderSearchRequest& request) {
  if (app_.processRunning.load() == 1) {
    ui.infoBox(kWaitForConnectionText);
    return false;
  }
  testRan_ = true;
  request.server = serverName;
  request.database = databaseName;
  if (windowsAuth_) {
    request.user.clear();
    request.password.clear();
  } else {
    request.user = userName;
    request.password = password;
  }
  return true;
}

bool SaveOptionsForm::mayBrowse(UiPort& ui) {
  if (app_.processRunning.load() != 1) return true;
  ui.infoBox(kWaitForConnectionText);
  return false;
}

bool SaveOptionsForm::scriptFolderChosen(const std::u16string& path) {
  const std::u16string folder = trimmed(path);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(pathOf(folder), ec)) return false;
  scriptFolder = folder;
  return true;
}

bool SaveOptionsForm::sqlitePathChosen(const std::u16string& path) {
  std::u16string file = trimmed(path);
  std::error_code ec;
  if (file.empty() || std::filesystem::is_directory(pathOf(file), ec)) return false;
  if (!pathOf(file).has_extension()) file += u".sqlite";
  sqlitePath = file;
  return true;
}

bool SaveOptionsForm::mayCancel(UiPort& ui) {
  if (app_.processRunning.load() != 1) return true;
  ui.infoBox(kPleaseWait);
  return false;
}

bool SaveOptionsForm::accept(UiPort& ui) {
  auto refuse = [&ui](const std::u16string& text) {
    ui.infoBox(text);
    return false;
  };
  if (app_.processRunning.load() == 1) return refuse(kPleaseWait);
  const bool database = choice_ == Choice::Database;
  if (database && !testRan_) return refuse(kTestReminderText);
  ExportOptions& o = app_.exportOptions;
  if (database) {
    if (databaseName.empty()) return refuse(kEnterDatabaseNameText);
    if (serverName.empty()) return refuse(kEnterServerNameText);
    if (!windowsAuth_) {
      if (userName.empty()) return refuse(kEnterUserNameText);
      if (password.empty()) return refuse(kEnterPasswordText);
      o.authMode = 2;
      o.userName = userName;
      o.password = password;
    } else {
      // The login is kept only for SQL Server authentication; a password of
      // an earlier save has no business staying in memory.
      o.authMode = 1;
      o.userName.clear();
      wipeSecret(o.password);
      o.password.clear();
    }
    o.exportMode = 1;
    o.serverName = serverName;
    o.databaseName = databaseName;
  } else if (choice_ == Choice::Scripts) {
    if (scriptFolder.empty()) return refuse(kEnterScriptPathText);
    o.exportMode = 2;
    o.scriptFolder = scriptFolder;
    o.oneInsertPerRow = oneInsertPerRow;
    o.inlineLargeValues = inlineLargeValues;
  } else {
    const std::u16string file = trimmed(sqlitePath);
    std::error_code ec;
    const std::filesystem::path target = pathOf(file);
    if (file.empty() || std::filesystem::is_directory(target, ec)) return refuse(kEnterSqlitePathText);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec)) return refuse(kEnterSqlitePathText);
    const bool exists = std::filesystem::exists(target, ec);
    if (exists && !ui.askYesNo(kReplaceSqliteFileText)) return false;
    o.exportMode = 3;
    o.sqlitePath = file;
    o.replaceSqliteFile = exists;
  }
  o.dataMode = schemaAndData_ ? 1 : 2;
  // The SQLite file declares no lengths to widen: the question is not asked.
  o.allVariableAsMax = choice_ != Choice::Sqlite && allVariableAsMax && ui.askYesNo(kAllMaxQuestionText);
  o.addCollateClauses = addCollateClauses;
  o.skipKeysAndIndexes = skipKeysAndIndexes;
  return true;
}
