// vantrelsql-cli export-sqlite FILE OUT.sqlite [--tables a,b] [--schema-only]
// [--force]: the chosen user tables (all by default) with all their rows as
// one SQLite database.

#include <optional>

#include "cli/CliCommands.h"
#include "cli/CliProgressBar.h"
#include "cli/CliSession.h"
#include "cli/CliTableSelection.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "export/scripts/ObjectListSelection.h"
#include "export/sqlite/SqliteExport.h"

int runExportSqliteCommand(CliContext& ctx) {
  std::vector<std::string> positional;
  std::optional<std::string> tables;
  SqliteExportOptions options;
  const auto& args = ctx.options.args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tables" && i + 1 < args.size()) {
      tables = args[++i];
    } else if (args[i] == "--schema-only") {
      options.schemaOnly = true;
    } else if (args[i] == "--force") {
      options.force = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      ctx.err << "vantrelsql-cli: export-sqlite: unknown option " << args[i] << "\n";
      return 2;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) {
    ctx.err << "vantrelsql-cli: usage: export-sqlite FILE OUT.sqlite [--tables a,b] [--schema-only] [--force]\n";
    return 2;
  }
  DamageReport damage;
  CliSession session(ctx.app, ctx.out, ctx.err, ctx.progress);
  if (!session.open(wide::fromUtf8(positional[0]), ctx.options.snapshot, &damage)) return 1;

  ObjectListSelection selection(*session.catalog);
  if (!selectUserTables(selection, tables, ctx.err)) return 1;

  options.program = "vantrelsql-cli";
  options.optionsText = std::string(options.schemaOnly ? "--schema-only" : "") +
                        (tables ? std::string(options.schemaOnly ? " " : "") + "--tables " + *tables : "");
  CliProgressBar bar(ctx.err, ctx.progress);
  const SqliteExportResult result = exportSqlite(
      *session.file, *session.catalog, ctx.app, selection.checkedObjects(TreeGroup::UserTables), positional[1], options,
      &damage, [&](const SqliteExportProgress& p) { bar.update(p.tablesDone, p.tablesTotal, p.rows); });
  bar.clear();
  if (!result.ok) {
    ctx.err << "vantrelsql-cli: " << positional[1] << ": " << result.error << "\n";
    return 1;
  }
  for (const SqliteTableResult& t : result.tables) {
    ctx.out << wide::toUtf8(t.sqliteName) << "\t" << t.rowsWritten << " rows\n";
    for (const std::string& note : t.notes) ctx.out << wide::toUtf8(t.sqliteName) << ": " << note << "\n";
  }
  ctx.out << positional[1] << "\n";
  reportDamage(ctx, session.ui(), damage);
  return 0;
}
