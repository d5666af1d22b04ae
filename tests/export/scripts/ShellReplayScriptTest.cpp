// mainsqlscript.sh, the replay for sqlcmd on Linux and macOS: its quoting
// read back by a real shell, the masters' twins, and whole replays of an
// exported database through a stand-in sqlcmd that records its arguments.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalog/CatalogBuilder.h"
#include "catalog/ModuleTexts.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "export/scripts/ObjectListSelection.h"
#include "export/scripts/ScriptExport.h"
#include "export/scripts/ShellReplayScript.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::u16string utf16(const fs::path& path) {
  const std::string bytes = readText(path);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(by); at != std::string::npos; at = text.find(by, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Runs command with /bin/sh; the exit status, or -1 when it did not exit.
int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShellReplayScript, QuotedWordsReachTheCommandUnchanged) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "shell-replay-quoting");
  const std::vector<std::string> words = {
      "plain", "two words", "it's", "$HOME", "`id`", "$(id)",     "say \"hi\"", "back\\slash", "a\nb",
      "!bang", "*",         "-n",   "''",    "",     "tab\there", "Café 50%",   ";rm -rf x",   "x'\"'\"y"};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const fs::path out = dir / ("word" + std::to_string(i));
    const std::string command = "printf '%s' " + ShellReplayScript::shellQuoted(words[i]) + " > " +
                                ShellReplayScript::shellQuoted(out.string());
    ASSERT_EQ(shell(command), 0) << command;
    EXPECT_EQ(readText(out), words[i]) << command;
  }
}

TEST(ShellReplayScript, TwinsOfMastersChangeOnlyTheIncludedPaths) {
  const std::u16string master =
      u"\r\n:r \"Tables\\Big\\Big.sql\"\r\n  :R\t\"Tables\\Big\\Big1.sql\"\r\nPRINT 'a\\b'\r\n:r "
      u"\"Tables\\Big\\Big2.sql\"";
  EXPECT_EQ(
      ShellReplayScript::unixIncludes(master),
      u"\r\n:r \"Tables/Big/Big.sql\"\r\n  :R\t\"Tables/Big/Big1.sql\"\r\nPRINT 'a\\b'\r\n:r \"Tables/Big/Big2.sql\"");
  const std::vector<std::pair<std::u16string, std::u16string>> steps = {
      {u"Tables\\Big\\maintablescript.sql", u"Tables/Big/maintablescript.unix.sql"},
      {u"Tables\\it's $x\\maintablescript.sql", u"Tables/it's $x/maintablescript.unix.sql"},
      {u"Views\\View0.sql", u"Views/View0.sql"},
      {u"shop.sql", u"shop.sql"},
      {u"Tables\\a\\notmaintablescript.sql", u"Tables/a/notmaintablescript.sql"},
  };
  for (const auto& [step, expected] : steps) EXPECT_EQ(ShellReplayScript::unixStepPath(step), expected);
}

// One stand-in sqlcmd call: its arguments, its working directory and the
// password it found in the environment.
struct Call {
  std::vector<std::string> args;
  std::string folder;
  std::string password;
};

// The stand-in records each call as one line (fields separated by 0x1F) and
// fails with status 7 when its -i file is STUB_FAIL_ON, with 66 when the
// -i file does not exist where it runs.
const char* const kStub = R"SH(#!/bin/sh
{
  printf '%s\037%s' "$(pwd -P)" "${SQLCMDPASSWORD-<unset>}"
  for a in "$@"; do printf '\037%s' "$a"; done
  printf '\n'
} >> "$STUB_LOG"
previous=
for a in "$@"; do
  if [ "$previous" = -i ]; then
    [ -f "$a" ] || exit 66
    [ "$a" = "${STUB_FAIL_ON-}" ] && exit 7
  fi
  previous=$a
done
exit 0
)SH";

struct Replay {
  fs::path root;
  fs::path folder;  // the exported database folder
  fs::path bin;
  fs::path log;
  std::int64_t partCounter = 0;

  // Exports the demo database and a table whose name the shell and the batch
  // file must both keep intact, into a folder whose path has a blank, a
  // quote and a "$".
  void exportScripts(const std::string& tag) {
    DatabaseDescription d = demoDatabase();
    TableDescription odd;
    odd.name = u"it's $HOME 50% `x`";
    ColumnDescription n;
    n.name = u"N";
    n.nullable = false;
    odd.columns = {n};
    for (int i = 0; i < 3; ++i) odd.rows.push_back({SqlValue::of(wide::number(i))});
    d.tables.push_back(odd);
    DatabaseBuilder builder(d);
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui;
    auto file =
        openDatabaseFile(std::make_unique<MemoryByteSource>(builder.build().bytes()), u"/mem/shop.mdf", ui, app, 0);
    ASSERT_TRUE(file && file->opened);
    auto catalog = buildCatalog(*file, app, ui);
    readModuleTexts(*file, *catalog, app, ui);
    root = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, tag);
    const fs::path target = root / "out dir 'q' $x";
    fs::create_directories(target);
    app.exportOptions.scriptFolder = pathText(target);
    app.exportOptions.dataMode = 1;
    ObjectListSelection selection(*catalog);
    for (TreeGroup g : kExportGroupOrder)
      if (g != TreeGroup::SystemTables) selection.checkGroup(g);
    // A small part limit: the large tables continue in part files, which
    // their masters include.
    ScriptExportJob job{app,   ui,          file.get(), catalog.get(), selection, u"/data/shop.mdf",
                        false, partCounter, 20000,      u"2024-03-05"};
    folder = pathOf(ScriptExport(job).run());
    ASSERT_FALSE(folder.empty());
    bin = root / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "sqlcmd", std::ios::binary) << kStub;
    fs::permissions(bin / "sqlcmd", fs::perms::owner_all);
    log = root / "calls.log";
  }

  // Runs the script from another folder with these arguments and
  // environment; stdin is not a terminal.
  int run(const std::vector<std::string>& args, const std::string& environment) const {
    fs::remove(log);
    std::string command = "cd / && env " + environment +
                          " PATH=" + ShellReplayScript::shellQuoted(bin.string() + ":/usr/bin:/bin") +
                          " STUB_LOG=" + ShellReplayScript::shellQuoted(log.string()) + " " +
                          ShellReplayScript::shellQuoted((folder / "mainsqlscript.sh").string());
    for (const std::string& a : args) command += " " + ShellReplayScript::shellQuoted(a);
    return shell(command + " < /dev/null 2>/dev/null");
  }

  std::vector<Call> calls() const {
    std::vector<Call> out;
    if (!fs::exists(log)) return out;
    std::vector<std::string> lines = split(readText(log), '\n');
    lines.pop_back();
    for (const std::string& line : lines) {
      std::vector<std::string> fields = split(line, '\x1f');
      Call c;
      c.folder = fields[0];
      c.password = fields[1];
      c.args.assign(fields.begin() + 2, fields.end());
      out.push_back(c);
    }
    return out;
  }

  // The steps of the batch file's Windows-authentication section, in order:
  // the -i path and whether the step creates (DBNAME and DIR variables).
  std::vector<std::pair<std::string, bool>> batchSteps() const {
    const std::string batch = readText(folder / "mainsqlscript.bat");
    const std::string section = batch.substr(batch.find(":label1"), batch.find("goto end") - batch.find(":label1"));
    std::vector<std::pair<std::string, bool>> steps;
    for (const std::string& line : split(section, '\n')) {
      if (line.rfind("sqlcmd -E", 0) != 0) continue;
      const std::size_t at = line.find("-i \"") + 4;
      std::string path = line.substr(at, line.rfind('"') - at);
      // cmd reads "%%" as "%".
      for (std::size_t p = path.find("%%"); p != std::string::npos; p = path.find("%%", p + 1)) path.erase(p, 1);
      steps.emplace_back(path, line.find("-v DBNAME=") != std::string::npos);
    }
    return steps;
  }

  // The batch file's steps as the shell script runs them.
  std::vector<std::pair<std::string, bool>> expectedSteps() const {
    std::vector<std::pair<std::string, bool>> steps;
    for (const auto& [path, creation] : batchSteps())
      steps.emplace_back(wide::toUtf8(ShellReplayScript::unixStepPath(wide::fromUtf8(path))), creation);
    return steps;
  }
};

std::string doubledQuotes(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out;
}

TEST(ShellReplayScript, ReplaysTheBatchFilesStepsInOrderWithIntegratedAuthentication) {
  Replay r;
  ASSERT_NO_FATAL_FAILURE(r.exportScripts("shell-replay-integrated"));
  const auto steps = r.expectedSteps();
  // The creating script, the five tables, the foreign keys and the modules.
  ASSERT_GE(steps.size(), 12u);
  EXPECT_EQ(steps.front(), std::make_pair(std::string("shop.sql"), true));
  EXPECT_NE(std::find(steps.begin(), steps.end(),
                      std::make_pair(std::string("Tables/it's $HOME 50% `x`/maintablescript.unix.sql"), true)),
            steps.end());

  ASSERT_EQ(r.run({"SRV\\INST", "my db"}, ""), 0);
  const std::vector<Call> calls = r.calls();
  ASSERT_EQ(calls.size(), steps.size());
  const std::string here = fs::canonical(r.folder).string();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    std::vector<std::string> expected = {"-b", "-E", "-S", "SRV\\INST"};
    if (steps[i].second) {
      for (const std::string& a :
           {std::string("-v"), std::string("DBNAME=my db"), std::string("-v"), "DIR=" + doubledQuotes(here)})
        expected.push_back(a);
    } else {
      expected.push_back("-d");
      expected.push_back("my db");
    }
    expected.push_back("-i");
    expected.push_back(steps[i].first);
    EXPECT_EQ(calls[i].args, expected) << "call " << i;
    // Run from the script's folder, whatever the caller's.
    EXPECT_EQ(calls[i].folder, here);
  }
}

TEST(ShellReplayScript, PasswordComesFromTheEnvironmentNeverAnArgument) {
  Replay r;
  ASSERT_NO_FATAL_FAILURE(r.exportScripts("shell-replay-password"));
  const std::string password = "pa$$ 'w\"ord";
  ASSERT_EQ(r.run({"sa", "srv", "db"}, "SQLCMDPASSWORD=" + ShellReplayScript::shellQuoted(password)), 0);
  const std::vector<Call> calls = r.calls();
  ASSERT_EQ(calls.size(), r.expectedSteps().size());
  for (const Call& c : calls) {
    EXPECT_EQ(c.password, password);
    ASSERT_GE(c.args.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(c.args.begin(), c.args.begin() + 3),
              (std::vector<std::string>{"-b", "-U", "sa"}));
    for (const std::string& a : c.args) {
      EXPECT_EQ(a.find("pa$$"), std::string::npos) << a;
      EXPECT_NE(a, "-P");
    }
  }
  // Without the variable and without a terminal to ask on: nothing runs.
  EXPECT_EQ(r.run({"sa", "srv", "db"}, "-u SQLCMDPASSWORD"), 2);
  EXPECT_TRUE(r.calls().empty());
  // The batch file's form with the password among the arguments is refused.
  EXPECT_EQ(r.run({"sa", password, "srv", "db"}, "SQLCMDPASSWORD=x"), 2);
  EXPECT_TRUE(r.calls().empty());
  EXPECT_EQ(r.run({"srv"}, ""), 2);
  EXPECT_EQ(r.run({"", "db"}, ""), 2);
  EXPECT_TRUE(r.calls().empty());
}

TEST(ShellReplayScript, StopsAtTheFirstFailingCallWithItsStatus) {
  Replay r;
  ASSERT_NO_FATAL_FAILURE(r.exportScripts("shell-replay-failure"));
  const auto steps = r.expectedSteps();
  ASSERT_GT(steps.size(), 4u);
  EXPECT_EQ(r.run({"srv", "db"}, "STUB_FAIL_ON=" + ShellReplayScript::shellQuoted(steps[2].first)), 7);
  const std::vector<Call> calls = r.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls.back().args.back(), steps[2].first);
  // No sqlcmd at all: told, nothing run.
  std::error_code ec;
  fs::remove(r.bin / "sqlcmd", ec);
  EXPECT_EQ(r.run({"srv", "db"}, ""), 127);
}

TEST(ShellReplayScript, FileIsAnExecutableUnixScriptAndMastersHaveTwins) {
  Replay r;
  ASSERT_NO_FATAL_FAILURE(r.exportScripts("shell-replay-file"));
  const fs::path script = r.folder / "mainsqlscript.sh";
  const std::string text = readText(script);
  EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  const fs::perms perms = fs::status(script).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  // The script is valid shell.
  EXPECT_EQ(shell("/bin/sh -n " + ShellReplayScript::shellQuoted(script.string())), 0);

  int withParts = 0;
  for (const auto& [path, creation] : r.batchSteps()) {
    if (path.find("maintablescript.sql") == std::string::npos) continue;
    const fs::path master = r.folder / pathOf(wide::fromUtf8(path));
    const fs::path twin = master.parent_path() / "maintablescript.unix.sql";
    ASSERT_TRUE(fs::exists(twin)) << twin;
    const std::u16string twinText = utf16(twin);
    std::u16string expected = utf16(master);
    for (std::size_t at = expected.find(u":r "); at != std::u16string::npos; at = expected.find(u":r ", at + 1))
      for (std::size_t i = at; i < expected.size() && expected[i] != u'\r'; ++i)
        if (expected[i] == u'\\') expected[i] = u'/';
    EXPECT_EQ(twinText, expected) << twin;
    // Every file it includes is where sqlcmd, run from the folder, looks.
    int includes = 0;
    for (std::size_t at = twinText.find(u":r \""); at != std::u16string::npos; at = twinText.find(u":r \"", at + 1)) {
      const std::size_t end = twinText.find(u'"', at + 4);
      EXPECT_TRUE(fs::exists(r.folder / wide::toUtf8(twinText.substr(at + 4, end - at - 4))));
      ++includes;
    }
    if (includes > 1) ++withParts;
  }
  EXPECT_GT(withParts, 0) << "no table continued in part files";
}

}  // namespace
