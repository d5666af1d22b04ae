#pragma once
// The dump of recovered tables as tab-separated files: a table's schema
// (one line per column) and its rows (one line per row, one field per
// column in column order, exactly the materialised texts), and the list of
// dumped tables. Shared by the dump and rows commands.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ColumnDefinition.h"
#include "common/OutputFile.h"
#include "rows/MaterializedRow.h"

class Catalog;
class DamageReport;
class DamageSink;
class CKelvraTarnwellProjApp;
class DatabaseFile;
struct ObjectEntry;
struct TableDefinition;

namespace tabledump {

// File stem of a table: its UTF-8 name with every byte outside A-Z, a-z,
// 0-9, "_", "-" and "." written as %XX.
std::string stemOf(const std::u16string& name);

// One field: a null as \N; otherwise the text with backslash, tab, CR and
// LF written as \\, \t, \r, \n.
std::string fieldOf(const MaterializedColumn& value);
// The same for a text that is never null (a name).
std::string fieldOf(std::u16string_view text);
// The field appended to out (UTF-8), for lines built field by field.
void appendField(std::string& out, const MaterializedColumn& value);
void appendField(std::string& out, std::u16string_view text);

// The schema line of a column: name, type text, 1/0 nullable, key marks
// (space-separated: PK, UQ, UNIQUE-INDEX, IDENTITY, COMPUTED, FK->t.c).
std::string schemaLineOf(const ColumnDefinition& column);

struct TableTotals {
  std::int64_t rows = 0;
  std::int64_t pages = 0;
  // Of rows: the deleted and deep-scan ones.
  std::int64_t deleted = 0;
};

// The three leading fields of a row with its origin: _origin (live,
// deleted, deep-scan), _page (file:page) and _slot.
std::vector<std::string> originFieldsOf(const MaterializedRow& row);
extern const std::vector<std::string> kOriginFieldNames;

// "6 rows", or with deleted rows shown "6 rows (1 deleted)".
std::string rowCountText(const TableTotals& totals, bool deletedShown);

// Writes the rows of table (a definition catalog built), page by page
// through the table's walk; each page's rows are written and released
// before the next page is read. withOrigin: each line starts with the
// origin fields. pageDone (optional) gets the rows written so far after
// each page. skipSuspectPages: rows of suspect pages are left out.
// formatWorkers: with 0 the walk runs on the calling thread alone; above 0,
// that many threads decode and format the pages while the calling thread
// reads them and writes their lines (TablePageWalk::runFormatted). The
// files are the same either way.
TableTotals writeRows(const DatabaseFile& file, const Catalog& catalog, const TableDefinition& table,
                      const CKelvraTarnwellProjApp& app, std::ostream& rows, DamageSink* damage = nullptr,
                      bool withOrigin = false, const std::function<void(std::int64_t rows)>& pageDone = {},
                      bool skipSuspectPages = false, int formatWorkers = 0);

// The formatWorkers of writeRows for a number of threads as dumpDatabase
// takes it (0: one per processor, at most 2): 0 for a single thread.
int formatWorkersFor(int workers);

// How far a dump is: tables done of the total, rows written.
using DumpProgress = std::function<void(int tablesDone, int tablesTotal, std::int64_t rows)>;

// Dumps every user table into folder: <stem>.schema.tsv and <stem>.rows.tsv
// per table (a stem taken already gets "~" and the object id) and
// tables.tsv; with a damage report, also damage.tsv with its entries
// (those of the open included). False (with "vantrelsql-cli: PATH: reason"
// on err) when a file cannot be written.
// With deleted rows shown, tables.tsv also gives each table's deleted rows.
// progress (optional) is told on the calling thread, a few times a second
// and after each table. skipSuspectPages: as for writeRows.
//
// The tables are written one at a time, each table's pages decoded and
// formatted on `workers` threads (0: one per processor, at most 2; 1: the
// walk on one thread alone) while another reads them and writes the lines
// in page order (writeRows). The pages cross threads as bytes and come back
// as text: no row crosses, which on a shared cache costs more than the
// second processor gains. Every file, damage.tsv included, is the same
// whatever the number of workers.
//
// Each file is written under its ".partial" name and renamed when complete;
// tables.tsv and damage.tsv come last, so a folder with tables.tsv is a
// finished dump. A stop (the run's stop flag) or a file that cannot be
// written ends the dump: the table being written leaves nothing, the
// finished tables stay, and no tables.tsv is written. outcome (optional)
// says which of these happened and which tables were completed.
struct DumpOutcome {
  // The first output that failed ("vantrelsql-cli: PATH: reason" went to err).
  std::optional<OutputError> error;
  bool stopped = false;
  // The names of the tables whose files were completed, in order.
  std::vector<std::string> completed;
  std::size_t tablesTotal = 0;
};
bool dumpDatabase(const DatabaseFile& file, Catalog& catalog, const CKelvraTarnwellProjApp& app,
                  const std::filesystem::path& folder, std::ostream& err, DamageReport* damage = nullptr,
                  bool withOrigin = false, const DumpProgress& progress = {}, bool skipSuspectPages = false,
                  int workers = 0, DumpOutcome* outcome = nullptr);

}  // namespace tabledump
