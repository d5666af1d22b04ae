// vantrelsql-cli snapshot save FILE SNAPSHOT: scan FILE and save its page
// maps and settings, so that later commands can skip the sweep with
// --snapshot SNAPSHOT.

#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "snapshot/SnapshotFile.h"

int runSnapshotCommand(CliContext& ctx) {
  const auto& args = ctx.options.args;
  if (args.size() != 3 || args[0] != "save") {
    ctx.err << "vantrelsql-cli: usage: snapshot save FILE SNAPSHOT (see --help)\n";
    return 2;
  }
  CliSession session(ctx.app, ctx.out, ctx.err);
  if (!session.open(wide::fromUtf8(args[1]), ctx.options.snapshot)) return 1;
  const std::u16string snapshotPath = wide::fromUtf8(args[2]);
  const std::u16string dataPath = ctx.app.snapshotMode == 1 ? ctx.app.snapshotDataPath : ctx.app.dataFilePath;
  // The path is recorded as an absolute one, so that the snapshot can be
  // used from another working directory.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(wide::toUtf8(dataPath)), ec);
  const std::u16string recorded = ec ? dataPath : wide::fromUtf8(absolute.string());
  OutputError error;
  if (!saveSnapshot(snapshotPath, recorded, session.file->scanMode, ctx.app, *session.file, &error)) {
    ctx.err << "Snapshot cannot be saved.\n";
    return reportOutputFailure(ctx, error);
  }
  ctx.out << wide::toUtf8(u"Snapshot Saved successfully in path " + snapshotPath) << "\n";
  return 0;
}
