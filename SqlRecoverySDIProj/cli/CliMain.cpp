#include <filesystem>
#include <map>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliUiPort.h"
#include "common/BuildInfo.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/OutputStream.h"
#include "common/Provenance.h"
#include "common/StopSignals.h"
#include "common/WideText.h"
#include "snapshot/SnapshotFile.h"

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  return runCli(argc, argv, out, err, CliUiPort::drawsOnTerminal(err));
}

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progress) {
  CKelvraTarnwellProjApp app;
  app.loadCollationMap();
  CliOptions options = parseCliOptions(argc, argv, app);
  if (options.help) {
    out << cliHelpText();
    return 0;
  }
  if (options.version) {
    out << "vantrelsql-cli " << buildVersion() << " (commit " << buildCommit() << ")\n";
    return 0;
  }
  if (!options.error.empty()) {
    err << "vantrelsql-cli: " << options.error << "\n";
    return 2;
  }
  using Command = int (*)(CliContext&);
  static const std::map<std::string, Command> commands = {
      {"info", &runInfoCommand},
      {"page", &runPageCommand},
      {"tables", &runTablesCommand},
      {"schema", &runSchemaCommand},
      {"module", &runModuleCommand},
      {"rows", &runRowsCommand},
      {"dump", &runDumpCommand},
      {"report", &runReportCommand},
      {"snapshot", &runSnapshotCommand},
      {"export-scripts", &runExportScriptsCommand},
      {"export-csv", &runExportCsvCommand},
      {"export-sqlite", &runExportSqliteCommand},
      {"export-db", &runExportDbCommand},
      {"backup", &runBackupCommand},
  };
  if (options.command.empty()) {
    err << cliHelpText();
    return 2;
  }
  auto it = commands.find(options.command);
  if (it == commands.end()) {
    err << "vantrelsql-cli: unknown command '" << options.command << "' (see --help)\n";
    return 2;
  }
  // With a snapshot the data file may be left out: the one the snapshot
  // recorded is used.
  if (!options.snapshot.empty() && options.command != "snapshot") {
    std::error_code ec;
    if (options.args.empty() || !std::filesystem::is_regular_file(options.args[0], ec)) {
      SnapshotSettings saved;
      if (!readSnapshotSettings(wide::fromUtf8(options.snapshot), saved)) {
        err << "vantrelsql-cli: " << options.snapshot << ": the snapshot cannot be read\n";
        return 1;
      }
      options.args.insert(options.args.begin(), wide::toUtf8(saved.dataPath));
    }
  }
  CliContext ctx{app, options, out, err, progress};
  Provenance& provenance = app.provenance;
  provenance.version = buildVersion();
  provenance.commit = buildCommit();
  provenance.started = isoUtcNow();
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    provenance.command += (i > 1 ? " " : "") + word;
    if (word.size() > 1 && word[0] == '-') provenance.options.push_back(word);
  }
  stopsignals::install(app.stopRequested);
  int status = it->second(ctx);
  stopsignals::uninstall();
  // What went to standard output is checked once at the end (a reader that
  // closes the pipe early ends the program through SIGPIPE, quietly).
  out.flush();
  if (!out) {
    const OutputFile* file = outputFileOf(out);
    const std::string reason = file != nullptr && file->error() ? file->error()->reason : "write error";
    err << "vantrelsql-cli: standard output: " << reason << "\n";
    if (status == 0) status = kExitWriteFailed;
  }
  if (const int signal = stopsignals::received(); signal != 0) status = stopsignals::exitStatusFor(signal);
  // The log ends with where its results came from.
  if (app.logFile.isOpen()) {
    if (provenance.finished.empty()) provenance.finished = isoUtcNow();
    provenance.count("exitStatus", status);
    std::u16string lines;
    for (char16_t c : wide::fromUtf8(provenance.toLines("")))
      lines += c == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, c);
    app.logFile.write(u"\r\n" + lines);
  }
  // The log is best-effort: its failure is said once, and changes nothing.
  if (const auto& failure = app.logFile.failure())
    err << "vantrelsql-cli: " << failure->path << ": " << failure->reason << " (the log file is incomplete)\n";
  return status;
}

int reportOutputFailure(CliContext& ctx, const OutputError& error) {
  ctx.err << "vantrelsql-cli: " << error.path << ": " << error.reason << "\n";
  return kExitWriteFailed;
}

void reportStopped(CliContext& ctx, const std::vector<std::string>& completed, std::size_t total) {
  const int signal = stopsignals::received();
  ctx.err << "vantrelsql-cli: stopped" << (signal != 0 ? std::string(" by ") + stopsignals::nameOf(signal) : "") << "; "
          << completed.size() << " of " << total << " tables completed";
  for (std::size_t i = 0; i < completed.size(); ++i) ctx.err << (i == 0 ? ": " : ", ") << completed[i];
  ctx.err << "\n";
}
