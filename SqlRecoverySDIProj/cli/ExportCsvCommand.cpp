// vantrelsql-cli export-csv FILE DIR [--tables a,b] [--with-origin] [--encoding E] [--null TEXT]: every
// chosen user table, all of its rows, as DIR/<table>.csv.

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "catalog/Catalog.h"
#include "catalog/TableDefinition.h"
#include "cli/CliCommands.h"
#include "cli/CliProgressBar.h"
#include "cli/CliSession.h"
#include "cli/CliTableSelection.h"
#include "cli/SideBySideTables.h"
#include "cli/TableDump.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/OutputFile.h"
#include "common/PathText.h"
#include "common/Provenance.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "export/scripts/CsvExport.h"
#include "export/scripts/ObjectListSelection.h"
#include "export/scripts/ScriptTextFile.h"
#include "export/scripts/SqlNames.h"

int runExportCsvCommand(CliContext& ctx) {
  std::vector<std::string> positional;
  std::optional<std::string> tables;
  bool withOrigin = false;
  // Files for today's tools: UTF-8 without a byte-order mark, NULL as an
  // empty field.
  CsvFormat format;
  format.encoding = CsvFormat::Encoding::Utf8;
  format.nullText = u"";
  const auto& args = ctx.options.args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tables" && i + 1 < args.size()) {
      tables = args[++i];
    } else if (args[i] == "--with-origin") {
      withOrigin = true;
    } else if (args[i] == "--encoding" && i + 1 < args.size()) {
      const std::string& e = args[++i];
      if (e == "utf8")
        format.encoding = CsvFormat::Encoding::Utf8;
      else if (e == "utf8-bom")
        format.encoding = CsvFormat::Encoding::Utf8Bom;
      else if (e == "utf16le")
        format.encoding = CsvFormat::Encoding::Utf16le;
      else {
        ctx.err << "vantrelsql-cli: export-csv: --encoding takes utf8, utf8-bom or utf16le, not " << e << "\n";
        return 2;
      }
    } else if (args[i] == "--null" && i + 1 < args.size()) {
      format.nullText = wide::fromUtf8(args[++i]);
    } else if (!args[i].empty() && args[i][0] == '-') {
      ctx.err << "vantrelsql-cli: export-csv: unknown option " << args[i] << "\n";
      return 2;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) {
    ctx.err << "vantrelsql-cli: usage: export-csv FILE DIR [--tables a,b] [--with-origin] [--encoding "
               "utf8|utf8-bom|utf16le] [--null TEXT]\n";
    return 2;
  }
  const std::u16string path = wide::fromUtf8(positional[0]);
  const std::u16string folder = wide::fromUtf8(positional[1]);
  DamageReport damage;
  CliSession session(ctx.app, ctx.out, ctx.err, ctx.progress);
  if (!session.open(path, ctx.options.snapshot, &damage)) return 1;

  ObjectListSelection selection(*session.catalog);
  if (!selectUserTables(selection, tables, ctx.err)) return 1;
  if (!scriptfile::ensureFolder(folder)) {
    ctx.err << "vantrelsql-cli: cannot create " << positional[1] << "\n";
    return 1;
  }
  // Names first, in table order; a definition is built as a worker takes
  // its table up and dropped once the table is written (the definitions of
  // large tables list every page).
  struct Table {
    ObjectEntry object;
    std::u16string file;
    TableDefinition definition;
    std::optional<std::int64_t> rows;
    std::int64_t deleted = 0;
    std::optional<OutputError> error;
  };
  std::vector<Table> chosen;
  std::vector<std::u16string> used;
  for (const ObjectEntry& object : selection.checkedObjects(TreeGroup::UserTables)) {
    // Table names are data: they become safe, distinct file names.
    std::u16string name = safeFileName(object.name);
    for (int n = 2; std::find(used.begin(), used.end(), name) != used.end(); ++n)
      name = safeFileName(object.name) + u"_" + wide::number(n);
    used.push_back(name);
    chosen.push_back(Table{object, joinPathText(folder, name + u".csv"), TableDefinition(), std::nullopt, 0, {}});
  }
  const int total = static_cast<int>(chosen.size());
  int status = 0;
  std::vector<std::string> completed;
  CliProgressBar bar(ctx.err, ctx.progress);
  bar.update(0, total, 0);
  // One table at a time on a thread of its own, while this one draws the
  // bar; each table's pages are decoded and formatted on the workers (as
  // the dump does), so a large table takes both processors.
  const int formatWorkers = tabledump::formatWorkersFor(0);
  SideBySideTables run;
  // Under the run's lock: the catalog builds each definition into its one
  // current table (the walks read only their own copy).
  run.prepare = [&](std::size_t index) {
    session.catalog->buildTableDefinition(chosen[index].object);
    chosen[index].definition = std::move(session.catalog->current);
    session.catalog->current = TableDefinition();
  };
  run.read = [&](std::size_t index, DamageSink* tableDamage, std::atomic<std::int64_t>& rows) {
    Table& t = chosen[index];
    t.rows = writeTableCsv(
        *session.file, *session.catalog, ctx.app, t.definition, t.file, tableDamage, withOrigin, &t.deleted, format,
        formatWorkers, [&rows](std::int64_t n) { rows.store(n, std::memory_order_relaxed); }, &t.error);
    t.definition = TableDefinition();
    rows.store(t.rows.value_or(0));
    return t.rows.has_value();
  };
  run.finish = [&](std::size_t index, bool) {
    const Table& t = chosen[index];
    // The bar stands on its own line; output goes where it stood.
    bar.clear();
    if (t.error) {
      status = reportOutputFailure(ctx, *t.error);
      return false;
    }
    // A table cut by a stop leaves no file; the run ends with it.
    if (ctx.app.stopRequested.load() != 0) return false;
    if (!t.rows) {
      ctx.err << "vantrelsql-cli: " << wide::toUtf8(t.object.name) << ": the table has no columns to write\n";
      status = 1;
      return true;
    }
    completed.push_back(wide::toUtf8(t.object.name));
    tabledump::TableTotals totals;
    totals.rows = *t.rows;
    totals.deleted = t.deleted;
    ctx.out << wide::toUtf8(t.file) << "\t" << tabledump::rowCountText(totals, ctx.app.showDeletedRecords != 0) << "\n";
    return true;
  };
  run.progress = [&](std::size_t done, std::int64_t rows) { bar.update(static_cast<int>(done), total, rows); };
  run.run(chosen.size(), 1, ctx.app.stopRequested, &damage);
  bar.clear();
  reportDamage(ctx, session.ui(), damage);
  if (status == kExitWriteFailed || ctx.app.stopRequested.load() != 0) {
    reportStopped(ctx, completed, chosen.size());
    if (status == 0) status = 1;
    return status;
  }
  Provenance provenance = ctx.app.provenance;
  provenance.finished = isoUtcNow();
  provenance.count("tables", static_cast<std::int64_t>(completed.size()));
  std::int64_t rowsTotal = 0;
  for (const Table& t : chosen) rowsTotal += t.rows.value_or(0);
  provenance.count("rows", rowsTotal);
  provenance.count("damageEntries", static_cast<std::int64_t>(damage.entries().size()));
  OutputFile origin;
  if (!origin.open(pathOf(folder) / "recovery.json") || !origin.write(provenance.toJson() + "\n") || !origin.commit())
    return reportOutputFailure(ctx, *origin.error());
  return status;
}
