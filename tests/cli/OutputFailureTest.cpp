// Outputs that fail and runs that are stopped, end to end: every output
// command run where files cannot grow past a limit (the system's own "File
// too large", as on a full disk), standard output on /dev/full, and a dump
// stopped by SIGTERM. Each must fail with the reason and its own status and
// leave nothing under a final name that it did not finish: every file it
// left is byte for byte the file of a run that was not disturbed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "common/OutputStream.h"
#include "testing/BenchDatabaseWriter.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

struct ChildResult {
  int status = -1;
  std::string err;
};

// Runs the command line in a child process that first calls prepare (limits,
// signal handlers); gives its exit status and standard error.
ChildResult runInChild(const std::vector<std::string>& args, const std::function<void()>& prepare) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(fds[0]);
    prepare();
    const clitest::CliResult r = clitest::run(args);
    const std::string report = std::to_string(r.status) + "|" + r.err;
    const ssize_t written = ::write(fds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildResult result;
  const std::size_t bar = report.find('|');
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bar == std::string::npos) return result;
  result.status = std::stoi(report.substr(0, bar));
  result.err = report.substr(bar + 1);
  return result;
}

// No file of the child may grow past limit bytes; a write past it fails
// with EFBIG ("File too large") instead of ending the process.
std::function<void()> fileSizeLimit(rlim_t limit) {
  return [limit] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
  };
}

std::map<std::string, std::string> filesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(e.path(), folder).string()] = bytes.str();
  }
  return files;
}

// Every file the disturbed run left is finished: no partial file, the
// finishing file absent, and each file equal to the undisturbed run's.
void expectOnlyFinishedFiles(const fs::path& disturbed, const fs::path& whole, const std::string& finishingFile) {
  const auto left = filesUnder(disturbed);
  const auto reference = filesUnder(whole);
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(reference.count(finishingFile), 1u) << finishingFile;
  EXPECT_EQ(left.count(finishingFile), 0u) << "a finishing file makes an unfinished folder look whole";
  for (const auto& [name, bytes] : left) {
    EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
    auto it = reference.find(name);
    ASSERT_NE(it, reference.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name << " is not the finished file";
  }
  EXPECT_LT(left.size(), reference.size());
}

class OutputFailure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-output-failure"));
    synth::BenchOptions options;
    options.sizeMb = 8;
    const synth::BenchReport report = synth::writeBenchDatabase(*dir_ / "bench.mdf", options);
    ASSERT_TRUE(report.ok) << report.error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path db() { return *dir_ / "bench.mdf"; }
  static fs::path* dir_;
};
fs::path* OutputFailure::dir_ = nullptr;

struct FolderCase {
  std::string name;
  std::vector<std::string> command;  // the command and its options before FILE OUT
  std::string finishingFile;         // written last: a folder with it is finished
  std::string checkedFolder;         // below OUT
};

TEST_F(OutputFailure, FolderExportsStopAtTheFirstFailedWriteAndLeaveOnlyFinishedFiles) {
  const std::vector<FolderCase> cases = {
      {"dump", {"dump"}, "tables.tsv", ""},
      {"csv", {"export-csv"}, "recovery.json", ""},
      {"scripts", {"export-scripts"}, "mainsqlscript.bat", "bench"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path whole = *dir_ / (c.name + "-whole");
    const fs::path cut = *dir_ / (c.name + "-cut");
    std::vector<std::string> args = c.command;
    args.push_back(db().string());
    std::vector<std::string> wholeArgs = args;
    wholeArgs.push_back(whole.string());
    const clitest::CliResult reference = clitest::run(wholeArgs);
    ASSERT_EQ(reference.status, 0) << reference.err;
    args.push_back(cut.string());
    const ChildResult r = runInChild(args, fileSizeLimit(96 * 1024));
    EXPECT_EQ(r.status, kExitWriteFailed) << r.err;
    EXPECT_NE(r.err.find("vantrelsql-cli: " + cut.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": File too large\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" tables completed"), std::string::npos) << r.err;
    expectOnlyFinishedFiles(cut / c.checkedFolder, whole / c.checkedFolder, c.finishingFile);
  }
}

TEST_F(OutputFailure, SnapshotThatCannotBeWrittenKeepsTheEarlierOne) {
  const fs::path snap = *dir_ / "kept.snap";
  ASSERT_EQ(clitest::run({"snapshot", "save", db().string(), snap.string()}).status, 0);
  const std::string before = filesUnder(*dir_)["kept.snap"];
  ASSERT_GT(before.size(), 512u);
  const ChildResult r = runInChild({"snapshot", "save", db().string(), snap.string()}, fileSizeLimit(512));
  EXPECT_EQ(r.status, kExitWriteFailed) << r.err;
  EXPECT_NE(r.err.find("vantrelsql-cli: " + snap.string() + ": File too large\n"), std::string::npos) << r.err;
  EXPECT_EQ(filesUnder(*dir_)["kept.snap"], before);
  EXPECT_FALSE(fs::exists(snap.string() + ".partial"));
}

TEST_F(OutputFailure, StandardOutputOnAFullDeviceFailsWithTheReason) {
  OutputFile full;
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  full.attach(fd, "standard output");
  OutputStream out(full);
  std::ostringstream err;
  const std::string file = db().string();
  const char* argv[] = {"vantrelsql-cli", "rows", file.c_str(), "Wide"};
  const int status = runCli(4, argv, out, err, false);
  ::close(fd);
  EXPECT_EQ(status, kExitWriteFailed);
  EXPECT_NE(err.str().find("vantrelsql-cli: standard output: No space left on device\n"), std::string::npos)
      << err.str();
}

// A child that sends itself SIGTERM once a file whose name ends with
// marker appears under folder (a table finished), so the signal comes in
// the middle of the run.
std::function<void()> sigtermWhenFinished(const fs::path& folder, const std::string& marker) {
  return [folder, marker] {
    std::thread([folder, marker] {
      for (int i = 0; i < 50000; ++i) {
        std::error_code ec;
        bool finished = false;
        if (fs::is_directory(folder, ec))
          for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
               it.increment(ec))
            finished |= it->path().string().ends_with(marker);
        if (finished) {
          ::kill(::getpid(), SIGTERM);
          return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }).detach();
  };
}

TEST_F(OutputFailure, SigtermStopsAnExportLeavingOnlyFinishedTables) {
  struct SignalCase {
    std::string command;
    std::string marker;         // a file that appears when a table is finished
    std::string finishingFile;  // written last: absent after a stop
    std::string checkedFolder;
  };
  const std::vector<SignalCase> cases = {
      {"dump", ".rows.tsv", "tables.tsv", ""},
      {"export-csv", ".csv", "recovery.json", ""},
      {"export-scripts", "maintablescript.sql", "mainsqlscript.bat", "bench"},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.command);
    const fs::path whole = *dir_ / ("term-whole-" + c.command);
    const fs::path cut = *dir_ / ("term-cut-" + c.command);
    ASSERT_EQ(clitest::run({c.command, db().string(), whole.string()}).status, 0);
    const ChildResult r = runInChild({c.command, db().string(), cut.string()}, sigtermWhenFinished(cut, c.marker));
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_NE(r.err.find("vantrelsql-cli: stopped by SIGTERM; "), std::string::npos) << r.err;
    expectOnlyFinishedFiles(cut / c.checkedFolder, whole / c.checkedFolder, c.finishingFile);
  }
}

}  // namespace
