// The progress bar of the long commands: drawn on standard error when that is
// a terminal (tables done of the total, rows, time), removed at the end, and
// nothing at all otherwise; standard output is the same either way.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliProgressBar.h"
#include "cli/CliUiPort.h"
#include "common/WideText.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;

struct Result {
  int status;
  std::string out, err;
};

Result runWith(bool progress, const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"vantrelsql-cli"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = runCli(static_cast<int>(argv.size()), argv.data(), out, err, progress);
  return {status, out.str(), err.str()};
}

// Two tables: Big over several pages (1400 rows), Notes (5 rows).
fs::path writeShop(const fs::path& dir) {
  ColumnDescription n;
  n.name = u"N";
  n.nullable = false;
  TableDescription big;
  big.name = u"Big";
  big.columns = {n};
  for (int i = 0; i < 1400; ++i) big.rows.push_back({SqlValue::of(wide::number(i))});
  TableDescription notes;
  notes.name = u"Notes";
  notes.columns = {n};
  for (int i = 0; i < 5; ++i) notes.rows.push_back({SqlValue::of(wide::number(i))});
  DatabaseDescription d;
  d.tables = {big, notes};
  DatabaseBuilder builder(d);
  const fs::path file = dir / "shop.mdf";
  EXPECT_TRUE(builder.build().writeTo(file.string()));
  return file;
}

// The last line the bar drew (without its control characters), and whether
// the bar was removed at the end.
std::string lastBar(const std::string& err) {
  const std::size_t end = err.rfind("\x1b[K\r\x1b[K");
  if (end == std::string::npos) return "<not removed>";
  const std::size_t start = err.rfind('\r', end - 1);
  return err.substr(start + 1, end - start - 1);
}

TEST(ProgressBar, LongCommandsDrawItOnATerminalAndRemoveIt) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-progress");
  const fs::path file = writeShop(dir);
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"dump", {"dump", file.string(), "OUT"}},
      {"export-csv", {"export-csv", file.string(), "OUT"}},
      {"export-scripts", {"export-scripts", file.string(), "OUT"}},
      {"export-sqlite", {"export-sqlite", file.string(), "OUT/shop.sqlite"}},
  };
  for (const Case& c : cases) {
    auto args = [&](const std::string& tag) {
      std::vector<std::string> a = c.args;
      for (std::string& w : a)
        if (w.rfind("OUT", 0) == 0) w = (dir / (c.name + tag)).string() + w.substr(3);
      return a;
    };
    fs::create_directories(dir / (c.name + "-plain"));
    fs::create_directories(dir / (c.name + "-terminal"));
    const Result plain = runWith(false, args("-plain"));
    ASSERT_EQ(plain.status, 0) << c.name << plain.err;
    EXPECT_EQ(plain.err, "") << c.name;
    const Result terminal = runWith(true, args("-terminal"));
    ASSERT_EQ(terminal.status, 0) << c.name << terminal.err;
    // The bar counts every table and row, and is gone at the end.
    const std::string bar = lastBar(terminal.err);
    EXPECT_EQ(bar.substr(0, bar.find(", 0:")), "[########################] 2/2 tables, 1405 rows") << c.name;
    EXPECT_EQ(terminal.err.substr(terminal.err.size() - 4), "\r\x1b[K") << c.name;
    // Standard output says the same, but for the folder it names.
    std::string out = terminal.out;
    for (std::size_t at = out.find("-terminal"); at != std::string::npos; at = out.find("-terminal"))
      out.replace(at, 9, "-plain");
    EXPECT_EQ(out, plain.out) << c.name;
  }
}

TEST(ProgressBar, ExportNotificationsCountTablesAndRows) {
  std::ostringstream out, err;
  CliProgressBar bar(err, true);
  CliUiPort ui(out, err, true);
  ui.followTables(&bar, 3);
  ui.statusText(u"Writing script for table A in file  A.sql");
  ui.statusText(u" row 700 inserted");
  ui.statusText(u" row 1400 inserted");
  ui.statusText(u"Processing table B");
  ui.statusText(u" row 5 inserted");
  ui.statusText(u"100% rows have been processed");
  EXPECT_EQ(ui.rowsFollowed(), 1405);
  ui.followTables(nullptr, 0);
  EXPECT_EQ(lastBar(err.str()), CliProgressBar::lineOf(2, 3, 1405, std::chrono::seconds(0)));
  // The percent bar stays away while the tables are followed.
  EXPECT_EQ(err.str().find('%'), std::string::npos);
}

TEST(ProgressBar, LineShowsTablesRowsAndTime) {
  EXPECT_EQ(CliProgressBar::lineOf(1, 2, 1405, std::chrono::seconds(65)),
            "[############            ] 1/2 tables, 1405 rows, 1:05");
  EXPECT_EQ(CliProgressBar::lineOf(0, 0, 0, std::chrono::seconds(0)),
            "[                        ] 0/0 tables, 0 rows, 0:00");
  // Never off the bar, whatever it is told.
  EXPECT_EQ(CliProgressBar::lineOf(5, 2, 1, std::chrono::seconds(0)).substr(0, 26), "[########################]");
}

}  // namespace
