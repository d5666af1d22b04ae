#pragma once
// The command line's entry and its commands. Each command reads the parsed
// options and returns the process exit status.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

class CKelvraTarnwellProjApp;
class DamageReport;
class UiPort;
struct OutputError;

// The exit status of a command whose output could not be written.
inline constexpr int kExitWriteFailed = 3;

struct CliContext {
  CKelvraTarnwellProjApp& app;
  CliOptions& options;
  std::ostream& out;
  std::ostream& err;
  // Long commands draw a progress bar on err (it reaches a terminal).
  bool progress = false;
};

// The one line an export prints at its end when damage made it skip
// anything; the run's log file gets it too.
void reportDamage(CliContext& ctx, UiPort& ui, const DamageReport& damage);

// "vantrelsql-cli: PATH: reason" on err; returns kExitWriteFailed.
int reportOutputFailure(CliContext& ctx, const OutputError& error);
// The line of a stopped export: by which signal, and the tables it
// completed of total.
void reportStopped(CliContext& ctx, const std::vector<std::string>& completed, std::size_t total);

// Progress bars are drawn when err is the process's standard error and that
// is a terminal; the second form says whether to draw them.
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progress);

// One function per command, each in its own source file, listed in the
// command table of CliMain.cpp.
int runTablesCommand(CliContext& ctx);
int runSchemaCommand(CliContext& ctx);
int runModuleCommand(CliContext& ctx);
int runInfoCommand(CliContext& ctx);
int runPageCommand(CliContext& ctx);
int runRowsCommand(CliContext& ctx);
int runDumpCommand(CliContext& ctx);
int runReportCommand(CliContext& ctx);
int runSnapshotCommand(CliContext& ctx);
int runExportScriptsCommand(CliContext& ctx);
int runExportCsvCommand(CliContext& ctx);
int runExportSqliteCommand(CliContext& ctx);
int runExportDbCommand(CliContext& ctx);
int runBackupCommand(CliContext& ctx);
