// Files the command line cannot recover: each cause in its own words, in the
// "program: path: reason" form, on standard error, with status 1, whatever
// the command.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "CliTestSupport.h"
#include "cli/CliOpenError.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::run;

struct OpenCase {
  std::string name;
  std::function<void(const fs::path&)> make;  // creates the path
  std::string reason;
};

const std::vector<OpenCase>& openCases() {
  static const std::vector<OpenCase> cases = {
      {"missing.mdf", [](const fs::path&) {}, "No such file or directory"},
      {"folder.mdf", [](const fs::path& p) { fs::create_directories(p); }, "Is a directory"},
      {"empty.mdf", [](const fs::path& p) { testfiles::writeAll(p, {}); }, "the file is empty"},
      {"short.mdf", [](const fs::path& p) { testfiles::writeAll(p, std::vector<std::uint8_t>(8191, 1)); },
       "too short for a data file (8191 bytes; a data file holds pages of 8192 bytes)"},
      // Sixteen pages of bytes that are no page: the sweep finds none.
      {"noise.mdf", [](const fs::path& p) { testfiles::writeAll(p, std::vector<std::uint8_t>(16 * 8192, 1)); },
       "not a SQL Server data file: no database pages were found (wrong file, or damaged beyond recovery)"},
  };
  return cases;
}

TEST(OpenErrors, EachCauseHasItsOwnMessageInEveryCommand) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-open-errors");
  for (const OpenCase& c : openCases()) {
    const fs::path path = dir / c.name;
    c.make(path);
    const std::string expected = "vantrelsql-cli: " + path.string() + ": " + c.reason + "\n";
    const std::vector<std::vector<std::string>> commands = {
        {"info", path.string()},
        {"--json", "tables", path.string()},
        {"schema", path.string(), "T"},
        {"rows", path.string(), "T", "--format", "jsonl"},
        {"page", path.string(), "1"},
        {"dump", path.string(), (dir / "dump").string()},
        {"export-csv", path.string(), (dir / "csv").string()},
        {"export-scripts", path.string(), (dir / "scripts").string()},
        {"export-sqlite", path.string(), (dir / "out.sqlite").string()},
    };
    for (const auto& command : commands) {
      const CliResult r = run(command);
      EXPECT_EQ(r.status, 1) << c.name << " " << command[0];
      EXPECT_EQ(r.err, expected) << c.name << " " << command[0];
      EXPECT_EQ(r.out, "") << c.name << " " << command[0];
    }
  }
  EXPECT_FALSE(fs::exists(dir / "out.sqlite"));
}

// The system's own text for a file that may not be read. As root every file
// can be read, so the command then runs in a child process that has given up
// root.
TEST(OpenErrors, UnreadableFileGivesTheSystemsReason) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-open-unreadable");
  const fs::path path = dir / "locked.mdf";
  testfiles::writeAll(path, std::vector<std::uint8_t>(16 * 8192, 1));
  fs::permissions(path, fs::perms::none);
  const std::string expected = "vantrelsql-cli: " + path.string() + ": Permission denied\n";
  if (::geteuid() != 0) {
    const CliResult r = run({"info", path.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, expected);
    return;
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    std::string report = "not run";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      const CliResult r = run({"info", path.string()});
      report = std::to_string(r.status) + "|" + r.err;
    }
    const ssize_t written = ::write(fds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(report, "1|" + expected);
}

TEST(OpenErrors, ReadableDataFileHasNoProblem) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-open-readable");
  testfiles::writeAll(dir / "pages.mdf", std::vector<std::uint8_t>(8192, 0));
  EXPECT_EQ(dataFileProblem((dir / "pages.mdf").string()), std::nullopt);
}

}  // namespace
