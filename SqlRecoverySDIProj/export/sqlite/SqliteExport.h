#pragma once
// Recovered tables as one SQLite database: every chosen table with its
// columns in order and all its rows (values kept as SqliteColumnValue
// describes), its keys, indexes and foreign keys as SQLite declares them,
// the module texts unexecuted in _vantrelsql_modules, and what the file
// came from in _vantrelsql_tables, _vantrelsql_columns and
// _vantrelsql_source.
//
// The database is written into a new file beside the target and renamed
// into place only when complete, so a failed or stopped export never leaves
// a half-written database under the target's name.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalog/CatalogRows.h"

class Catalog;
class CKelvraTarnwellProjApp;
class DamageSink;
class DatabaseFile;

struct SqliteExportOptions {
  bool schemaOnly = false;  // tables and metadata, no rows
  bool force = false;       // replace an existing target file
  // Recorded in _vantrelsql_source: the program and how it was asked.
  std::string program;
  std::string optionsText;
};

struct SqliteExportProgress {
  int tablesDone = 0;
  int tablesTotal = 0;
  std::int64_t rows = 0;  // rows written so far, all tables
};

struct SqliteTableResult {
  std::int32_t objectId = 0;
  std::u16string tableName;
  std::u16string sqliteName;
  std::int64_t rowsWritten = 0;
  // What could not be declared as recovered (a key the rows break ...).
  std::vector<std::string> notes;
};

struct SqliteExportResult {
  bool ok = false;
  bool stopped = false;
  std::string error;  // why it failed
  std::vector<SqliteTableResult> tables;
};

// Writes the tables (objects of the catalog) to target.
SqliteExportResult exportSqlite(const DatabaseFile& file, Catalog& catalog, const CKelvraTarnwellProjApp& app,
                                const std::vector<ObjectEntry>& tables, const std::filesystem::path& target,
                                const SqliteExportOptions& options, DamageSink* damage = nullptr,
                                const std::function<void(const SqliteExportProgress&)>& progress = {});
