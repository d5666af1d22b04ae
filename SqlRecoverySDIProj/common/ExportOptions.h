#pragma once
// Settings of the save options dialog, kept for the whole process.

#include <string>

struct ExportOptions {
  int exportMode = 0;  // 1 live database export, 2 script export, 3 SQLite database file
  std::u16string serverName;
  std::u16string databaseName;
  int authMode = 0;  // 1 Windows authentication, 2 SQL Server authentication
  std::u16string userName;
  // Held only in memory for the connection; never logged or written anywhere.
  std::u16string password;
  std::u16string provider;
  std::u16string scriptFolder;
  // The SQLite database file of mode 3, and whether an existing file there
  // may be replaced (the dialog asked).
  std::u16string sqlitePath;
  bool replaceSqliteFile = false;
  bool oneInsertPerRow = false;
  int dataMode = 0;  // 1 schema and data, 2 schema only
  bool allVariableAsMax = false;
  // Script export: large values are written into the INSERT statements
  // (long ones in pieces through batch variables) instead of into side files
  // loaded by OPENROWSET, so a server that cannot read the export folder
  // (another host, a container) replays them too.
  bool inlineLargeValues = false;
  bool addCollateClauses = false;
  bool useExistingDatabase = false;
  bool skipKeysAndIndexes = false;
};
