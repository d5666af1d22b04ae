#pragma once
// The batch file "mainsqlscript.bat" that replays a script folder with
// sqlcmd: two arguments (server, database) run the Windows-authentication
// lines after ":label1", four (user, password, server, database) the SQL
// Server authentication lines after ":label2", anything else shows the
// syntax at ":label3". Written in the system's ANSI code page.

#include <cstdint>
#include <string>

class OutputSet;

// The text is gathered as the export goes and written by finish(): the
// batch file is the last file of a finished export, so a folder that holds
// it was written whole.
class BatchFile {
 public:
  BatchFile(const std::u16string& path, std::int32_t codePage);

  // The head: argument tests and the jumps to the three labels.
  void writeHead();
  // A script that creates the database or its tables, run with the database
  // name as sqlcmd variable (prefixes P1 and P2).
  void addCreationScript(const std::u16string& relativePath);
  // A script run inside the new database: keys and modules (P3 and P4).
  void addDatabaseScript(const std::u16string& relativePath);
  // "goto end", the label 2 lines, the label 3 syntax block, and the file
  // written: through the export's run when given, else straight to its
  // path. False when it could not be written.
  bool finish(OutputSet* output = nullptr);

  static const std::u16string kWindowsCreation;  // P1
  static const std::u16string kSqlCreation;      // P2
  static const std::u16string kWindowsDatabase;  // P3
  static const std::u16string kSqlDatabase;      // P4
  static const std::u16string kHead;
  static const std::u16string kLabel3Block;

 private:
  void write(const std::u16string& text);
  static std::u16string line(const std::u16string& prefix, const std::u16string& relativePath);

  std::u16string path_;
  std::string bytes_;
  std::int32_t codePage_;
  std::u16string label2_ = u"\r\n:label2";
};
