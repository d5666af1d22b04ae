#pragma once
// The rules of the save options dialog, without the dialog: which controls
// each choice enables, the mark that a connection test ran, the refusals of
// its buttons while an operation runs, and the checks and writes of OK in
// their order. The desktop dialog draws this form and forwards every click.
// Boxes go through the UiPort, so the order of the messages is testable.

#include <functional>
#include <string>
#include <vector>

#include "export/database/ProviderSearch.h"

class CKelvraTarnwellProjApp;
class UiPort;

extern const std::u16string kTestReminderText;         // "Please click \"Test Database Connection button\" ..."
extern const std::u16string kEnterDatabaseNameText;    // "Please enter database name."
extern const std::u16string kEnterServerNameText;      // "Please enter server name."
extern const std::u16string kEnterUserNameText;        // "Please enter user name."
extern const std::u16string kEnterPasswordText;        // "Please enter password."
extern const std::u16string kEnterScriptPathText;      // "Please enter valid path to save SQL scripts."
extern const std::u16string kAllMaxQuestionText;       // "All variable length types will be saved as max"
extern const std::u16string kWaitForConnectionText;    // "Please wait while program is database connection."
extern const std::u16string kScriptFolderPickerTitle;  // "Select location to save repaired file(s)."
extern const std::u16string kTestConnectionText;       // "Test Database Connection"
extern const std::u16string kTestLogColumnText;        // "Test Log"
extern const std::u16string kSqliteChoiceText;         // "SQLite database file"
extern const std::u16string kEnterSqlitePathText;      // "Please enter a path for the SQLite database file."
extern const std::u16string kReplaceSqliteFileText;    // "The SQLite database file already exists. Replace it?"
extern const std::u16string kSqliteFilePickerTitle;    // "Select the SQLite database file to write."

// Which controls of the dialog accept input.
struct SaveFormControls {
  bool serverList = false;
  bool testButton = false;
  bool testLog = false;
  bool databaseName = false;
  bool authRadios = false;
  bool login = false;  // user name and password
  bool scriptFolder = false;
  bool browseButton = false;
  bool oneInsertPerRow = false;
  bool inlineLargeValues = false;
  bool sqlitePath = false;
  bool sqliteBrowseButton = false;
  bool operator==(const SaveFormControls&) const = default;
};

class SaveOptionsForm {
 public:
  // The two choices of the Save command, and a SQLite database file for
  // those without a server at hand.
  enum class Choice { Database, Scripts, Sqlite };

  // The dialog's start: the database choice with Windows authentication,
  // schema and data.
  explicit SaveOptionsForm(CKelvraTarnwellProjApp& app);

  // --- what the dialog shows ---
  std::u16string serverName;
  std::u16string databaseName;
  std::u16string userName;
  std::u16string password;
  std::u16string scriptFolder;
  std::u16string sqlitePath;
  bool oneInsertPerRow = false;
  // Large values written into the scripts instead of side files.
  bool inlineLargeValues = false;
  bool allVariableAsMax = false;
  bool addCollateClauses = false;
  bool skipKeysAndIndexes = false;
  Choice choice() const { return choice_; }
  bool windowsAuthentication() const { return windowsAuth_; }
  bool schemaAndData() const { return schemaAndData_; }
  bool useExistingDatabase() const;
  bool testRan() const { return testRan_; }
  SaveFormControls controls() const;

  // --- choices ---
  void chooseDatabase();
  void chooseScripts();
  void chooseSqlite();
  void chooseWindowsAuthentication();
  void chooseSqlServerAuthentication();
  void chooseSchemaAndData();
  void chooseSchemaOnly();
  // Takes effect in the run-wide options at once: the connection test
  // reads it.
  void setUseExistingDatabase(bool on);

  // --- buttons ---
  // Refill the server list: refused while an operation runs; the operation
  // mark is set while enumerate runs. The names to show (empty when refused).
  bool refillServers(UiPort& ui, const std::function<std::vector<std::u16string>()>& enumerate,
                     std::vector<std::u16string>& names);
  // The test button: false after the wait box while an operation runs; else
  // marks that a test ran and returns the search to start on a worker.
  bool startTest(UiPort& ui, ProviderSearchRequest& request);
  // The folder browser: false after the wait box while an operation runs.
  bool mayBrowse(UiPort& ui);
  // The folder browser returned path: trimmed, taken when it is a folder.
  bool scriptFolderChosen(const std::u16string& path);
  // The file chooser returned path: trimmed, ".sqlite" added to a name
  // without an extension; false (nothing taken) for an empty path or a
  // folder.
  bool sqlitePathChosen(const std::u16string& path);
  // Cancel: false after the wait box while an operation runs.
  bool mayCancel(UiPort& ui);

  // OK: runs the checks in order; the first failing one shows its box and
  // returns false. On success the run-wide export options are written. The
  // SQLite choice needs a file path in an existing folder, and asks before
  // an existing file is replaced (No keeps the dialog open).
  bool accept(UiPort& ui);

 private:
  CKelvraTarnwellProjApp& app_;
  Choice choice_ = Choice::Database;
  bool windowsAuth_ = true;
  bool schemaAndData_ = true;
  bool testRan_ = false;
};
