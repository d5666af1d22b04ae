// --skip-suspect-pages on the command line: rows and dump leave out the rows
// of a page whose slot array was scrambled and keep every other row as it
// was; without it the rows stay and the report names each one.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "common/WideText.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;
using clitest::run;

constexpr std::size_t kPage = 8192;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SkipSuspectPagesCli, RowsAndDumpLeaveOutTheRowsOfAScrambledPageOnly) {
  const auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-skip-suspect");
  DatabaseDescription d;
  TableDescription big;
  big.name = u"Big";
  ColumnDescription n;
  n.name = u"N";
  n.type = xtype::kInt;
  n.nullable = false;
  ColumnDescription text;
  text.name = u"Text";
  text.type = xtype::kVarChar;
  text.maxLength = 60;
  big.columns = {n, text};
  for (int i = 0; i < 900; ++i)
    big.rows.push_back({SqlValue::of(wide::number(i)), SqlValue::of(u"row " + wide::number(i * 7))});
  d.tables = {big};
  DatabaseBuilder builder(d);
  std::vector<std::uint8_t> bytes = builder.build().bytes();
  const std::uint32_t page = builder.tables().at(0).dataPages.at(1);
  const fs::path soundFile = dir / "sound.mdf";
  testfiles::writeAll(soundFile, bytes);
  // Every other slot of the page points a few bytes into the record before it.
  const std::size_t base = std::size_t(page) * kPage;
  const int slots = bytes[base + 22] | bytes[base + 23] << 8;
  ASSERT_GT(slots, 4);
  for (int s = 1; s < slots; s += 2) {
    const std::size_t at = base + kPage - 2 - 2 * std::size_t(s);
    const int previous = bytes[at + 2] | bytes[at + 3] << 8;
    bytes[at] = static_cast<std::uint8_t>(previous + 5);
    bytes[at + 1] = static_cast<std::uint8_t>((previous + 5) >> 8);
  }
  const fs::path file = dir / "scrambled.mdf";
  testfiles::writeAll(file, bytes);

  // The sound rows with their origin; those of other pages must come out
  // unchanged.
  const auto sound = run({"rows", soundFile.string(), "Big", "--with-origin"});
  ASSERT_EQ(sound.status, 0) << sound.err;
  const std::string pageField = "\t1:" + std::to_string(page) + "\t";
  std::vector<std::string> expected;
  for (const std::string& line : lines(sound.out))
    if (line.find(pageField) == std::string::npos) expected.push_back(line);
  ASSERT_LT(expected.size(), lines(sound.out).size());

  const auto skipped = run({"rows", file.string(), "Big", "--with-origin", "--skip-suspect-pages"});
  ASSERT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_EQ(lines(skipped.out), expected);
  const auto kept = run({"rows", file.string(), "Big", "--with-origin"});
  EXPECT_GT(lines(kept.out).size(), expected.size()) << "without the option the page's rows stay";

  // The report names every row of the page with its slot.
  const auto report = run({"report", file.string(), "--json"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("\"suspect-page-row\":1"), std::string::npos) << report.out;
  EXPECT_NE(
      report.out.find("{\"kind\":\"suspect-page-row\",\"file\":1,\"page\":" + std::to_string(page) + ",\"slot\":0,"),
      std::string::npos)
      << report.out;

  // dump: the same rows as rows, each left-out row still in damage.tsv.
  const auto dumped = run({"dump", file.string(), (dir / "out").string(), "--with-origin", "--skip-suspect-pages"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  std::vector<std::string> dumpedRows = lines(fileText(dir / "out" / "Big.rows.tsv"));
  EXPECT_EQ(dumpedRows, std::vector<std::string>(expected.begin() + 1, expected.end())) << "rows without the header";
  const std::vector<std::string> damage = lines(fileText(dir / "out" / "damage.tsv"));
  std::size_t marked = 0;
  for (const std::string& line : damage)
    if (line.rfind("suspect-page-row\t1\t" + std::to_string(page) + "\t", 0) == 0 &&
        line.find("(left out)") != std::string::npos)
      ++marked;
  EXPECT_EQ(marked, lines(kept.out).size() - expected.size()) << fileText(dir / "out" / "damage.tsv");

  EXPECT_NE(run({"--help"}).out.find("--skip-suspect-pages"), std::string::npos);
}

}  // namespace
