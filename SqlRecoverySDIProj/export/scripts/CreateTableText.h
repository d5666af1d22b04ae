#pragma once
// CREATE TABLE text of a recovered table and the table script file that
// opens every table folder of the script export.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/ColumnDefinition.h"
#include "export/scripts/SqlTypeText.h"

class CKelvraTarnwellProjApp;
class OutputSet;

// The column name as the replayed table has it: the stored name, so views,
// procedures, computed columns and constraints that name the column still
// find it ("]" is doubled where the name is bracketed). Only control
// characters (codes 1-31) are dropped: a line break inside the name would
// put part of it on a line of its own, which sqlcmd may read as a command.
// Empty when nothing is left (the caller then names the column by its
// position).
std::u16string CleanColumnName(const std::u16string& name);

// Gives each column of a table the name its CREATE TABLE line uses, column
// by column: computed columns without expression get none (they are left
// out), an empty name becomes "Repaircln" + position, an exact
// duplicate stored name gives the later columns an "_" suffix in the list
// itself, and a written name that is already taken (two names that clean to
// the same text) gets "_" appended until it is unique, so the statement
// never declares a column twice.
class ColumnNamer {
 public:
  // The written name of columns[index], or nothing for a skipped column.
  std::optional<std::u16string> nameFor(std::vector<ColumnDefinition>& columns, std::size_t index);

 private:
  std::set<std::u16string> taken_;
};

// The names every column of the list gets in its CREATE TABLE text (empty for
// skipped columns), without touching the caller's list.
std::vector<std::u16string> columnNamesAsWritten(std::vector<ColumnDefinition> columns);

// The CREATE TABLE statement of the table (name in brackets). Clears and sets
// app.identityColumnSeen; stops early at app.stopRequested. The list may be
// changed (duplicate names). writtenNames, when given, receives the name of
// each column as written (empty for a skipped column). Returns the empty text
// when no column was written.
std::u16string BuildCreateTableText(const std::u16string& tableName, std::vector<ColumnDefinition>& columns,
                                    SqlFlavour flavour, CKelvraTarnwellProjApp& app,
                                    std::vector<std::u16string>* writtenNames = nullptr);

// Creates tablesFolder/fileName (when missing) and the script file
// fileName + ".sql" in it: FF FE, the PRINT line naming tableName, the use
// line of databaseName, then createText. Returns the file's path. fileName is
// the table's file-system name, tableName the name shown to the user.
// output (optional): the export's run the file is written through.
std::u16string WriteTableScriptFile(const std::u16string& tablesFolder, const std::u16string& fileName,
                                    const std::u16string& tableName, const std::u16string& databaseName,
                                    const std::u16string& createText, OutputSet* output = nullptr);
