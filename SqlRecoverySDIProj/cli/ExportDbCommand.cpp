// vantrelsql-cli export-db FILE --server S --database D [options]: the live
// export of the desktop program. The connection test's provider search runs
// first (so a server that does not answer costs one login time-out), then
// the export itself, with its output lines on standard output.
//
// The password is read from an environment variable named on the command
// line or from the terminal without echo, never from the command line
// itself: arguments are visible to every user of the machine (ps, /proc).

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli/CliCommands.h"
#include "cli/CliOpenError.h"
#include "cli/CliProgressBar.h"
#include "cli/CliSession.h"
#include "cli/CliTableSelection.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/WideText.h"
#include "export/database/DatabaseExport.h"
#include "export/database/OdbcDataAccess.h"
#include "export/database/ProviderSearch.h"
#include "export/database/SecretText.h"
#include "export/scripts/ObjectListSelection.h"

namespace {

const char* kUsage =
    "vantrelsql-cli: usage: export-db FILE --server S --database D [--user U] [--password-env VAR]\n"
    "                [--provider NAME] [--driver ODBCNAME] [--login-timeout SECONDS] [--use-existing]\n"
    "                [--schema-only] [--skip-keys] [--all-max] [--collate] [--tables a,b]\n";

// Reads one line from the terminal with echo off. False when there is no
// terminal to ask.
bool promptPassword(const std::string& prompt, std::string& password) {
  std::FILE* tty = std::fopen("/dev/tty", "r+");
  if (tty == nullptr) return false;
  const int fd = fileno(tty);
  termios saved{};
  const bool canHide = tcgetattr(fd, &saved) == 0;
  if (canHide) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  std::fputs(prompt.c_str(), tty);
  std::fflush(tty);
  password.clear();
  for (int c = std::fgetc(tty); c != EOF && c != '\n' && c != '\r'; c = std::fgetc(tty))
    password += static_cast<char>(c);
  if (canHide) tcsetattr(fd, TCSAFLUSH, &saved);
  std::fputs("\n", tty);
  std::fclose(tty);
  return true;
}

// A Test Log line may end in the line break an error text carries.
std::string printable(std::u16string line) {
  while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.pop_back();
  return wide::toUtf8(line);
}

void wipe(std::string& text) {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace

int runExportDbCommand(CliContext& ctx) {
  std::vector<std::string> positional;
  std::string server, database, user, passwordEnv, provider, driver, tables;
  bool tablesGiven = false;
  int loginTimeout = OdbcDataAccess::kDefaultLoginTimeout;
  ExportOptions& o = ctx.app.exportOptions;
  o.exportMode = 1;
  o.dataMode = 1;
  const auto& args = ctx.options.args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (a == "--server")
      ok = value(server);
    else if (a == "--database")
      ok = value(database);
    else if (a == "--user")
      ok = value(user);
    else if (a == "--password-env")
      ok = value(passwordEnv);
    else if (a == "--provider")
      ok = value(provider);
    else if (a == "--driver")
      ok = value(driver);
    else if (a == "--tables")
      ok = tablesGiven = value(tables);
    else if (a == "--login-timeout") {
      std::string text;
      ok = value(text);
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      if (!ok || text.empty() || *end != '\0' || n < 1 || n > 3600) {
        ctx.err << "vantrelsql-cli: export-db: --login-timeout takes 1 to 3600 seconds\n";
        return 2;
      }
      loginTimeout = static_cast<int>(n);
    } else if (a == "--use-existing")
      o.useExistingDatabase = true;
    else if (a == "--schema-only")
      o.dataMode = 2;
    else if (a == "--skip-keys")
      o.skipKeysAndIndexes = true;
    else if (a == "--all-max")
      o.allVariableAsMax = true;
    else if (a == "--collate")
      o.addCollateClauses = true;
    else if (a == "--password" || a.rfind("--password=", 0) == 0) {
      ctx.err << "vantrelsql-cli: export-db: the password is not taken from the command line (other users can read "
                 "it there); use --password-env VAR or answer the prompt\n";
      return 2;
    } else if (!a.empty() && a[0] == '-') {
      ctx.err << "vantrelsql-cli: export-db: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      positional.push_back(a);
    }
    if (!ok) {
      ctx.err << "vantrelsql-cli: export-db: " << a << " needs a value\n" << kUsage;
      return 2;
    }
  }
  if (positional.size() != 1 || server.empty() || database.empty()) {
    ctx.err << kUsage;
    return 2;
  }
  const std::u16string path = wide::fromUtf8(positional[0]);
  // Told before the password is asked for and the server is tried.
  if (ctx.options.snapshot.empty()) {
    if (auto problem = dataFileProblem(positional[0])) {
      printPathError(ctx.err, positional[0], *problem);
      return 1;
    }
  }

  std::string password;
  if (!user.empty()) {
    if (!passwordEnv.empty()) {
      const char* fromEnv = std::getenv(passwordEnv.c_str());
      if (fromEnv == nullptr) {
        ctx.err << "vantrelsql-cli: export-db: the environment variable " << passwordEnv << " is not set\n";
        return 2;
      }
      password = fromEnv;
    } else if (!promptPassword("Password for " + user + " on " + server + ": ", password)) {
      ctx.err << "vantrelsql-cli: export-db: no terminal to ask for the password; use --password-env VAR\n";
      return 2;
    }
  }
  o.serverName = wide::fromUtf8(server);
  o.databaseName = wide::fromUtf8(database);
  o.userName = wide::fromUtf8(user);
  o.password = wide::fromUtf8(password);
  wipe(password);
  o.authMode = user.empty() ? 1 : 2;

  OdbcDataAccess access(loginTimeout);
  const ProviderDrivers drivers = driver.empty() ? ProviderDrivers::defaults(access.installedDrivers())
                                                 : ProviderDrivers::single(wide::fromUtf8(driver));
  CliUiPort searchUi(ctx.out, ctx.err, false);
  ProviderSearchRequest request{o.serverName, o.databaseName, o.userName, o.password, providerNames()};
  if (!provider.empty()) request.providers = {wide::fromUtf8(provider)};
  const ProviderSearchResult found = FindProvider(
      request, access, drivers, [&](const std::u16string& line) { ctx.out << printable(line) << "\n"; }, ctx.app,
      searchUi);
  if (!found.connected) {
    ctx.err << "vantrelsql-cli: export-db: cannot connect to server " << server;
    if (!found.lastError.empty()) ctx.err << ": " << printable(found.lastError);
    ctx.err << "\n";
    wipeSecret(o.password);
    return 1;
  }

  CliSession session(ctx.app, ctx.out, ctx.err, ctx.progress);
  if (!session.open(path, ctx.options.snapshot)) {
    wipeSecret(o.password);
    return 1;
  }
  session.ui().quietLines = false;
  ObjectListSelection selection(*session.catalog);
  if (tablesGiven) {
    if (!selectNamedTables(selection, TreeGroup::UserTables, tables, ctx.err)) {
      wipeSecret(o.password);
      return 1;
    }
  } else {
    for (TreeGroup g : kExportGroupOrder)
      if (g != TreeGroup::SystemTables) selection.checkGroup(g);
  }
  DatabaseExportJob job{ctx.app,
                        session.ui(),
                        session.file.get(),
                        session.catalog.get(),
                        selection,
                        access,
                        drivers,
                        ctx.app.advancedRecovery(),
                        u""};
  CliProgressBar bar(ctx.err, ctx.progress);
  session.ui().followTables(&bar, static_cast<int>(selection.checkedObjects(TreeGroup::UserTables).size()));
  const bool done = DatabaseExport(job).run();
  session.ui().followTables(nullptr, 0);
  wipeSecret(o.password);
  return done ? 0 : 1;
}
