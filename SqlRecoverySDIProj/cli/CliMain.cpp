#include <filesystem>
#include <map>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliUiPort.h"
#include "common/BuildInfo.h"
#include "common/CKelvraTarnwellProjApp.h"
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
  return it->second(ctx);
}
