// vantrelsql-cli export-scripts FILE DIR [options]: the script export of the
// desktop program over a selection made from name lists.

#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "export/scripts/ObjectListSelection.h"
#include "export/scripts/ScriptExport.h"

namespace {

std::vector<std::u16string> nameList(const std::string& text) {
  std::vector<std::u16string> names;
  std::stringstream ss(text);
  for (std::string name; std::getline(ss, name, ',');)
    if (!name.empty()) names.push_back(wide::fromUtf8(name));
  return names;
}

const char* kUsage =
    "vantrelsql-cli: usage: export-scripts FILE DIR [--tables a,b] [--system-tables a,b] [--schema-only]\n"
    "                [--one-insert-per-row] [--all-max] [--collate] [--skip-keys]\n";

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
  CliSession session(ctx.app, ctx.out, ctx.err);
  if (!session.open(path, ctx.options.snapshot, &damage)) return 1;

  ObjectListSelection selection(*session.catalog);
  std::vector<std::u16string> unknown;
  if (!tablesGiven && !systemGiven) {
    for (TreeGroup g : kExportGroupOrder)
      if (g != TreeGroup::SystemTables) selection.checkGroup(g);
  } else {
    for (const auto& n : selection.checkNames(TreeGroup::UserTables, nameList(tables))) unknown.push_back(n);
    for (const auto& n : selection.checkNames(TreeGroup::SystemTables, nameList(systemTables))) unknown.push_back(n);
  }
  if (!unknown.empty()) {
    for (const auto& n : unknown) ctx.err << "vantrelsql-cli: no table named " << wide::toUtf8(n) << "\n";
    return 1;
  }

  std::int64_t partCounter = 0;
  const std::u16string source = ctx.app.snapshotMode ? ctx.app.snapshotDataPath : path;
  ScriptExportJob job{ctx.app, session.ui(), session.file.get(), session.catalog.get(), selection,
                      source.empty() ? path : source, ctx.app.advancedRecovery(), partCounter,
                      kDataFilePartLimit, u"", &damage};
  const std::u16string folder = ScriptExport(job).run();
  if (folder.empty()) {
    ctx.err << "vantrelsql-cli: the scripts could not be written into " << positional[1] << "\n";
    return 1;
  }
  ctx.out << "Scripts written to " << wide::toUtf8(folder) << " (replay with mainsqlscript.bat SERVER DATABASE)\n";
  reportDamage(ctx, session.ui(), damage);
  return 0;
}
