#pragma once
// ExportScripts: everything checked in the object tree as a folder of
// UTF-16 T-SQL scripts plus "mainsqlscript.bat", which replays them with
// sqlcmd. Layout under the database folder D (the cleaned data-file name):
//   N.sql                        drops and creates the database
//   mainsqlscript.bat            the replay batch (ANSI code page)
//   mainsqlscript.sh             the same replay for sqlcmd on Linux and macOS
//   userdefinedatatype.sql       alias types, when there are any
//   Tables/t/t.sql               CREATE TABLE, keys, indexes, first rows
//   Tables/t/maintablescript.sql sqlcmd includes of t.sql and its parts
//   Tables/t/maintablescript.unix.sql  the same with "/" separators, for the .sh
//   Blob_t/n_blob                large binary values, loaded at replay (none
//                                when large values are written inline)
//   altertablecommandPrimarykeys/k.sql, altertablecommandforeignkeys/k.sql
//   Storeprocedure/, Triggers/, Functions/, Views/  one module per file
// Scripts name the database only as $(DBNAME) and the folder as $(DIR).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "common/OutputSet.h"
#include "export/scripts/InsertBatchWriter.h"
#include "export/scripts/SchemaStatements.h"
#include "rows/ScriptExportContext.h"

class CKelvraTarnwellProjApp;
class DatabaseFile;
class ExportSelection;
class UiPort;
class BatchFile;
class ShellReplayScript;
class DamageSink;

// The data file's name without folder, ".mdf"/".MDF", "-" and " ".
std::u16string CleanDatabaseName(const std::u16string& sourcePath);

// The creating-database script (without byte-order mark). collation, when
// not empty, is the source database's default collation, which the new
// database is created with.
std::u16string creatingDatabaseScript(const std::u16string& collation = {});

// The name of the run's default collation for a COLLATE clause: empty when
// the boot page named none the collation table knows, or when the name is not
// a plain collation name (letters, digits and "_").
std::u16string databaseCollationName(const CKelvraTarnwellProjApp& app);

// Output and box texts of the export.
extern const std::u16string kScriptsCompletedBoxText;  // "Writing script has completed for selected database."

struct ScriptExportJob {
  CKelvraTarnwellProjApp& app;
  UiPort& ui;
  // The open data file and its catalog; null when no database is open.
  const DatabaseFile* file = nullptr;
  Catalog* catalog = nullptr;
  const ExportSelection& selection;
  // The data file of the run (its snapshot's data path in snapshot mode).
  std::u16string sourcePath;
  bool advancedMode = false;
  // The run-wide counter of extra data files (never reset during a run).
  std::int64_t& partCounter;
  std::int64_t partLimit = kDataFilePartLimit;
  // The date null key date columns get; today when empty.
  std::u16string today;
  // Where pages, records and values the rows could not take are reported
  // (optional).
  DamageSink* damage = nullptr;
};

// How a script export ended. Every file is written under its partial name
// and renamed when complete: a table's files once its rows are all in, the
// masters, the key and module scripts after the tables, and the batch file
// and its shell twin last. A stopped or failed export leaves the tables it
// completed, removes what it cut short and writes no batch file.
struct ScriptExportOutcome {
  // The first output that could not be written.
  std::optional<OutputError> error;
  bool stopped = false;
  // The tables whose files were completed, as the statements name them.
  std::vector<std::u16string> completed;
  std::size_t tablesTotal = 0;
};

class ScriptExport {
 public:
  explicit ScriptExport(ScriptExportJob job);
  ~ScriptExport();

  // The worker body. Returns the database folder written, empty when the
  // export could not start, failed or was stopped (outcome() says which;
  // a failure is also shown in a box and in the output).
  std::u16string run();
  const ScriptExportOutcome& outcome() const { return outcome_; }

 private:
  struct ExportedTable {
    std::int32_t objectId = 0;
    std::u16string statementName;
    std::vector<ColumnDefinition> columns;
    WrittenColumnNames names;
  };
  struct Module {
    std::u16string text;
    std::u16string typeCode;
  };

  // False when the export must end: the table was stopped or an output
  // failed (its files are then removed).
  bool exportTable(const ObjectEntry& object, bool systemTable);
  // After a failure or a stop: what was cut goes, the user is told.
  std::u16string abandon();
  std::u16string tableFileName(const std::u16string& statementName);
  void writeUserTypes();
  void WriteLegacyPrimaryKeyFiles();
  void WriteForeignKeyFiles();
  void WriteModuleFiles();
  // A replay step, for the batch file and its shell twin alike.
  void addCreationScript(const std::u16string& relativePath);
  void addDatabaseScript(const std::u16string& relativePath);
  const WrittenColumnNames& namesOf(std::int32_t objectId);
  void line(const std::u16string& text);
  void end();

  ScriptExportJob job_;
  OutputSet output_;
  ScriptExportOutcome outcome_;
  ScriptExportContext script_;
  LiteralContext literals_;
  std::unique_ptr<BatchFile> batch_;
  std::unique_ptr<ShellReplayScript> shell_;
  std::u16string databaseFolder_;
  std::u16string tablesFolder_;
  int unicodeCounter_ = 0;
  int tablesDone_ = 0;
  int progress_ = 0;
  std::vector<std::u16string> usedFileNames_;
  std::vector<ExportedTable> legacyKeys_;
  std::map<std::int32_t, WrittenColumnNames> namesByTable_;
  std::vector<Module> modules_;
};
