// vantrelsql-cli export-scripts FILE DIR [options]: the script export of the
// desktop program over a selection made from name lists.

#include <filesystem>

#include "cli/CliCommands.h"
#include "cli/CliProgressBar.h"
#include "cli/CliSession.h"
#include "cli/CliTableSelection.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "export/scripts/ObjectListSelection.h"
#include "export/scripts/ScriptExport.h"
#include "export/scripts/ShellReplayScript.h"

namespace {

const char* kUsage =
    "vantrelsql-cli: usage: export-scripts FILE DIR [--tables a,b] [--system-tables a,b] [--schema-only]\n"
    "                [--one-insert-per-row] [--all-max] [--collate] [--skip-keys]\n"
    "                [--inline-large-values]\n";

}  // namespace

int runExportScriptsCommand(CliContext& ctx) {
  std::vector<std::string> positional;
  std::string tables, systemTables;
  bool tablesGiven = false, systemGiven = false;
  ExportOptions& o = ctx.app.exportOptions;
  o.exportMode = 2;
  o.dataMode = 1;
  const auto& args = ctx.options.args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--tables" || a == "--system-tables") && i + 1 < args.size()) {
      (a == "--tables" ? tables : systemTables) = args[++i];
      (a == "--tables" ? tablesGiven : systemGiven) = true;
    } else if (a == "--schema-only") {
      o.dataMode = 2;
    } else if (a == "--one-insert-per-row") {
      o.oneInsertPerRow = true;
    } else if (a == "--all-max") {
      o.allVariableAsMax = true;
    } else if (a == "--collate") {
      o.addCollateClauses = true;
    } else if (a == "--skip-keys") {
      o.skipKeysAndIndexes = true;
    } else if (a == "--inline-large-values") {
      o.inlineLargeValues = true;
    } else if (!a.empty() && a[0] == '-') {
      ctx.err << "vantrelsql-cli: export-scripts: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    ctx.err << kUsage;
    return 2;
  }
  const std::u16string path = wide::fromUtf8(positional[0]);
  o.scriptFolder = wide::fromUtf8(positional[1]);

  DamageReport damage;
  CliSession session(ctx.app, ctx.out, ctx.err, ctx.progress);
  if (!session.open(path, ctx.options.snapshot, &damage)) return 1;

  ObjectListSelection selection(*session.catalog);
  if (!tablesGiven && !systemGiven) {
    for (TreeGroup g : kExportGroupOrder)
      if (g != TreeGroup::SystemTables) selection.checkGroup(g);
  } else {
    // Both lists are checked, so that every unknown name is told at once.
    const bool user = selectNamedTables(selection, TreeGroup::UserTables, tables, ctx.err);
    const bool system = selectNamedTables(selection, TreeGroup::SystemTables, systemTables, ctx.err);
    if (!user || !system) return 1;
  }

  std::int64_t partCounter = 0;
  const std::u16string source = ctx.app.snapshotMode ? ctx.app.snapshotDataPath : path;
  ScriptExportJob job{ctx.app,
                      session.ui(),
                      session.file.get(),
                      session.catalog.get(),
                      selection,
                      source.empty() ? path : source,
                      ctx.app.advancedRecovery(),
                      partCounter,
                      kDataFilePartLimit,
                      u"",
                      &damage};
  CliProgressBar bar(ctx.err, ctx.progress);
  session.ui().followTables(&bar, static_cast<int>(selection.checkedObjects(TreeGroup::UserTables).size() +
                                                   selection.checkedObjects(TreeGroup::SystemTables).size()));
  ScriptExport exporter(job);
  const std::u16string folder = exporter.run();
  session.ui().followTables(nullptr, 0);
  if (folder.empty()) {
    const ScriptExportOutcome& outcome = exporter.outcome();
    if (outcome.error || outcome.stopped) {
      const int status = outcome.error ? reportOutputFailure(ctx, *outcome.error) : 1;
      std::vector<std::string> completed;
      for (const std::u16string& name : outcome.completed) completed.push_back(wide::toUtf8(name));
      reportStopped(ctx, completed, outcome.tablesTotal);
      return status;
    }
    ctx.err << "vantrelsql-cli: the scripts could not be written into " << positional[1] << "\n";
    return 1;
  }
  ctx.out << "Scripts written to " << pathOf(folder).string() << "\n";
  ctx.out << "Replay on Windows: mainsqlscript.bat [USER PASSWORD] SERVER DATABASE\n";
  std::error_code ec;
  if (std::filesystem::is_regular_file(pathOf(joinPathText(folder, ShellReplayScript::kFileName)), ec)) {
    ctx.out << "Replay on Linux or macOS: mainsqlscript.sh [USER] SERVER DATABASE (the password of USER in "
               "SQLCMDPASSWORD)\n";
  } else {
    ctx.err << "vantrelsql-cli: " << pathOf(joinPathText(folder, ShellReplayScript::kFileName)).string()
            << ": the replay script for Linux could not be written\n";
  }
  reportDamage(ctx, session.ui(), damage);
  return 0;
}
