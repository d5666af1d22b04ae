// Correctness at size: a bench database of tens of megabytes (more PFS
// intervals than any corpus file, page chains of thousands of pages, heaps
// read through their IAM pages) is dumped by the command line and every
// table comes back with the rows the writer wrote: the row count, the keys
// in order (Heap: each live key once, no deleted one), and the values of a
// sample of rows regenerated from the seed. Not timed.
//
// VANTREL_BENCH_TEST_MB sets the size (default 32, a few minutes under the
// sanitizers; scripts/bench.sh --check runs it at 256 in a release build).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/CliCommands.h"
#include "common/WideText.h"
#include "testing/BenchDatabaseWriter.h"
#include "testing/TestFiles.h"
#include "testing/ValueEncoder.h"

namespace {

namespace fs = std::filesystem;
using synth::BenchTable;

constexpr std::uint64_t kSeed = 20;
// About this many rows of each table have every value compared.
constexpr std::uint64_t kSampledRows = 400;

std::uint64_t sizeMb() {
  if (const char* v = std::getenv("VANTREL_BENCH_TEST_MB")) {
    const std::uint64_t n = std::strtoull(v, nullptr, 10);
    if (n >= synth::kMinBenchSizeMb) return n;
  }
  return 32;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

int runCommand(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  args.insert(args.begin(), "vantrelsql-cli");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return runCli(static_cast<int>(argv.size()), argv.data(), out, err);
}

// The dump's text of a value: as written for the column's type, with the
// reader's forms of bit (True/False), char (padded) and NULL (\N).
std::string expectedField(const synth::ColumnDescription& c, const synth::BenchValue& v) {
  if (v.null) return "\\N";
  std::u16string text = synth::benchValueText(c, v);
  if (c.type == synth::xtype::kBit) text = v.i ? u"True" : u"False";
  if (c.type == synth::xtype::kChar) text.resize(synth::ValueEncoder::fixedSize(c), u' ');
  return wide::toUtf8(text);
}

const synth::BenchTableReport& reportOf(const synth::BenchReport& report, BenchTable t) {
  for (const synth::BenchTableReport& r : report.tables)
    if (r.table == t) return r;
  throw std::logic_error("table not written");
}

// The dump of every table against what the writer wrote.
void checkDump(const fs::path& file, const synth::BenchReport& report, const fs::path& out) {
  std::ostringstream so, se;
  ASSERT_EQ(runCommand({"dump", file.string(), out.string()}, so, se), 0) << se.str();

  // tables.tsv: object_id, name, file, rows, pages.
  std::map<std::string, std::vector<std::string>> listed;
  {
    std::ifstream in(out / "tables.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      auto f = splitTabs(line);
      listed[f.at(1)] = f;
    }
  }
  ASSERT_EQ(listed.size(), synth::allBenchTables().size());

  for (BenchTable t : synth::allBenchTables()) {
    const synth::BenchTableReport& written = reportOf(report, t);
    const std::string name = wide::toUtf8(synth::benchTableName(t));
    SCOPED_TRACE(name);
    ASSERT_TRUE(listed.count(name));
    EXPECT_EQ(listed[name].at(3), std::to_string(written.liveRows));
    ASSERT_GT(written.liveRows, 0u);

    const synth::TableDescription& schema = synth::benchTableSchema(t);
    const std::uint64_t step = std::max<std::uint64_t>(1, written.rowsWritten / kSampledRows);
    std::ifstream in(out / (listed[name].at(2) + ".rows.tsv"));
    ASSERT_TRUE(in) << "no rows file for " << name;
    std::string line;
    std::uint64_t lines = 0, compared = 0;
    std::int64_t lastKey = 0;
    std::vector<bool> heapKeys(written.rowsWritten, false);
    std::vector<synth::BenchValue> values;
    while (std::getline(in, line)) {
      ++lines;
      // Every line's key; the whole line only for the sampled rows.
      const std::int64_t key = std::stoll(line.substr(0, line.find('\t')));
      ASSERT_GE(key, 1);
      const auto r = static_cast<std::uint64_t>(key - 1);
      ASSERT_LT(r, written.rowsWritten);
      if (t == BenchTable::kHeap) {
        // Heap rows come in page order, forwarded ones at their stubs:
        // each live key once, no deleted one.
        EXPECT_FALSE(synth::benchRowIsGhost(t, kSeed, r)) << "deleted row " << key << " recovered";
        EXPECT_FALSE(heapKeys[r]) << "row " << key << " twice";
        heapKeys[r] = true;
      } else {
        ASSERT_EQ(key, lastKey + 1) << "rows out of key order";
        lastKey = key;
      }
      if (r % step != 0 && r + 1 != written.rowsWritten) continue;
      const std::vector<std::string> fields = splitTabs(line);
      ASSERT_EQ(fields.size(), schema.columns.size()) << "line " << lines;
      synth::benchRow(t, kSeed, r, values);
      for (std::size_t c = 0; c < schema.columns.size(); ++c)
        EXPECT_EQ(fields[c], expectedField(schema.columns[c], values[c]))
            << "row " << key << " column " << wide::toUtf8(schema.columns[c].name);
      ++compared;
    }
    EXPECT_EQ(lines, written.liveRows);
    EXPECT_GE(compared, std::min<std::uint64_t>(written.liveRows, kSampledRows) / 2);
  }
}

// With deleted rows asked for, the Heap gives its ghosts too, each marked.
void checkDeletedHeapRows(const fs::path& file, const synth::BenchReport& report) {
  const synth::BenchTableReport& heap = reportOf(report, BenchTable::kHeap);
  ASSERT_GT(heap.ghostRows, 0u);
  ASSERT_GT(heap.forwardedRows, 0u);
  std::ostringstream so, se;
  ASSERT_EQ(runCommand({"--show-deleted", "rows", file.string(), "Heap", "--with-origin"}, so, se), 0) << se.str();
  std::istringstream lines(so.str());
  std::string line;
  std::getline(lines, line);  // the heading
  std::uint64_t live = 0, deleted = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = splitTabs(line);
    ASSERT_GE(f.size(), 4u);
    const std::uint64_t r = std::stoull(f[3]) - 1;
    EXPECT_EQ(f[0] == "deleted", synth::benchRowIsGhost(BenchTable::kHeap, kSeed, r)) << line;
    (f[0] == "deleted" ? deleted : live) += 1;
  }
  EXPECT_EQ(live, heap.liveRows);
  EXPECT_EQ(deleted, heap.ghostRows);
}

// One test: the database takes most of the time to write and read, and
// ctest runs each test in a process of its own.
TEST(BenchDatabaseCorpusTest, DumpGivesEveryTableTheRowsAndValuesWritten) {
  const fs::path folder = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "bench-db", "corpus");
  const fs::path file = folder / "bench.mdf";
  synth::BenchOptions options;
  options.sizeMb = sizeMb();
  options.seed = kSeed;
  const synth::BenchReport report = synth::writeBenchDatabase(file, options);
  ASSERT_TRUE(report.ok) << report.error;
  // The file is about the size asked for.
  const double mb = static_cast<double>(fs::file_size(file)) / (1024 * 1024);
  EXPECT_GE(mb, static_cast<double>(options.sizeMb) * 0.95);
  EXPECT_LE(mb, static_cast<double>(options.sizeMb) * 1.05 + 1);

  checkDump(file, report, folder / "dump");
  checkDeletedHeapRows(file, report);
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
