// vantrelsql-cli dump FILE OUTDIR [--with-origin] [--skip-suspect-pages]: every user
// table's schema and rows as tab-separated files, the list of tables and what
// damage cost.

#include <sstream>
#include <string>
#include <vector>

#include "cli/CatalogCliSession.h"
#include "cli/CliCommands.h"
#include "cli/CliProgressBar.h"
#include "cli/TableDump.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "engine/DamageReport.h"

int runDumpCommand(CliContext& ctx) {
  std::vector<std::string> words;
  bool withOrigin = false;
  bool skipSuspect = false;
  for (const std::string& a : ctx.options.args) {
    if (a == "--with-origin")
      withOrigin = true;
    else if (a == "--skip-suspect-pages")
      skipSuspect = true;
    else
      words.push_back(a);
  }
  if (words.size() != 2) {
    ctx.err << "vantrelsql-cli: usage: dump FILE OUTDIR [--with-origin] [--skip-suspect-pages]\n";
    return 2;
  }
  DamageReport damage;
  CatalogCliSession session;
  if (!session.open(words[0], ctx.app, ctx.err, {}, &damage)) return 1;
  CliProgressBar bar(ctx.err, ctx.progress);
  // Held back until the bar is gone from the line.
  std::ostringstream problems;
  tabledump::DumpOutcome outcome;
  const bool written = tabledump::dumpDatabase(
      *session.file, *session.catalog, ctx.app, words[1], problems, &damage, withOrigin,
      [&bar](int done, int total, std::int64_t rows) { bar.update(done, total, rows); }, skipSuspect, 0, &outcome);
  bar.clear();
  ctx.err << problems.str();
  if (written) return 0;
  if (outcome.error || outcome.stopped) reportStopped(ctx, outcome.completed, outcome.tablesTotal);
  return outcome.error ? kExitWriteFailed : 1;
}
