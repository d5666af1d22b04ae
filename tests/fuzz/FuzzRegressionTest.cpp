// Replays the inputs kept under fuzz/corpus-regressions/<target>/ through
// the same entry points the fuzzers drive, so a crash a fuzzer once found
// stays a test here; checks that every kept folder and every fuzzer belong
// to a replayed target; and checks that the file-level targets reach what
// they are meant to fuzz (rows, the catalog, the snapshot maps) and that
// the page-structure mutator keeps a file's pages in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "fuzz/BackupFuzzTargets.h"
#include "fuzz/FileFuzzTargets.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/PageFileMutator.h"
#include "fuzz/RecordFuzzTarget.h"
#include "fuzz/SeedDatabases.h"
#include "fuzz/ValueFuzzTargets.h"
#include "rows/BinaryXmlDecoder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = fs::path(VANTREL_SOURCE_DIR) / "fuzz" / "corpus-regressions";
const fs::path kFuzzSources = fs::path(VANTREL_SOURCE_DIR) / "fuzz";

using Entry = std::function<void(const std::uint8_t*, std::size_t)>;

// The snapshot target reads its input from a file: one per test process.
fs::path snapshotScratch() {
  static const fs::path folder = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "FuzzRegression_snapshot");
  return folder / "input.snap";
}

// Every fuzz target by its folder name (fuzz/fuzz_<name>.cpp drives it).
const std::map<std::string, Entry>& targets() {
  static const std::map<std::string, Entry> table = {
      {"page_header", &fuzztargets::pageHeader},
      {"open_sweep", &fuzztargets::openAndSweep},
      {"record", &fuzztargets::recordPage},
      {"binxml", [](const std::uint8_t* d, std::size_t n) { (void)BinaryXmlDecoder::toXmlText(d, n); }},
      {"scsu", &fuzztargets::scsuText},
      {"vardecimal", &fuzztargets::vardecimalText},
      {"sql_variant", &fuzztargets::sqlVariantValue},
      {"value_decoder", &fuzztargets::valueText},
      {"collation_map", &fuzztargets::collationTable},
      {"lob_tree", &fuzztargets::lobTree},
      {"catalog_pages", [](const std::uint8_t* d, std::size_t n) { (void)fuzztargets::catalogPages(d, n); }},
      {"file_rows", [](const std::uint8_t* d, std::size_t n) { (void)fuzztargets::fileRows(d, n); }},
      {"xpress", &fuzztargets::xpressStream},
      {"compressed_backup", &fuzztargets::compressedBackup},
      {"backup_tape", &fuzztargets::backupTape},
      {"snapshot",
       [](const std::uint8_t* d, std::size_t n) {
         if (fuzztargets::snapshotBaseFile().empty())
           fuzztargets::snapshotBaseFile() = fuzzseeds::smallDatabaseFile(852);
         (void)fuzztargets::snapshotMaps(d, n, snapshotScratch());
       }},
  };
  return table;
}

class FuzzRegression : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzRegression, KeptInputsReplayWithoutFault) {
  const Entry& entry = targets().at(GetParam());
  std::size_t replayed = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kRegressions / GetParam(), ec)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    const auto bytes = testfiles::readAll(e.path());
    entry(bytes.data(), bytes.size());
    ++replayed;
  }
  // A target may have no kept inputs yet (git keeps no empty folder); a
  // folder that exists holds at least one.
  if (fs::exists(kRegressions / GetParam())) {
    EXPECT_GT(replayed, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, FuzzRegression, ::testing::ValuesIn([] {
                           std::vector<std::string> names;
                           for (const auto& [name, entry] : targets()) names.push_back(name);
                           return names;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(FuzzTargets, EveryKeptFolderAndEveryFuzzerIsAReplayedTarget) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kRegressions, ec)) {
    if (e.is_directory()) {
      EXPECT_EQ(targets().count(e.path().filename().string()), 1u) << e.path();
    }
  }
  std::set<std::string> fuzzers;
  for (const auto& e : fs::directory_iterator(kFuzzSources, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("fuzz_", 0) == 0 && e.path().extension() == ".cpp" && name != "fuzz_seeds.cpp")
      fuzzers.insert(name.substr(5, name.size() - 9));
  }
  for (const auto& name : fuzzers) EXPECT_EQ(targets().count(name), 1u) << "fuzz_" << name << ".cpp";
  for (const auto& [name, entry] : targets()) EXPECT_EQ(fuzzers.count(name), 1u) << name;
}

// The rows a run shows in standard mode: live rows, ghosts left out.
std::size_t liveRows(const synth::DatabaseDescription& d) {
  std::size_t rows = 0;
  for (const auto& t : d.tables) rows += t.rows.size() - t.ghostRows.size();
  return rows;
}

class SeedDatabaseLayout : public ::testing::TestWithParam<std::uint16_t> {};

// The harness opens a writer-made file the way a run does, so what the
// fuzzers mutate is read as deep as a run reads it.
TEST_P(SeedDatabaseLayout, FileTargetsReachTheCatalogAndEveryLiveRow) {
  const synth::DatabaseDescription d = fuzzseeds::smallDatabase(GetParam());
  const std::vector<std::uint8_t> file = fuzzseeds::smallDatabaseFile(GetParam());
  EXPECT_EQ(fuzztargets::catalogPages(file.data(), file.size()), d.tables.size());
  EXPECT_EQ(fuzztargets::fileRows(file.data(), file.size()), liveRows(d));
}

INSTANTIATE_TEST_SUITE_P(Layouts, SeedDatabaseLayout, ::testing::Values(852, 611, 539));

TEST(FuzzTargets, SnapshotOfTheBaseFileGivesItsRows) {
  const synth::DatabaseDescription d = fuzzseeds::smallDatabase(852);
  fuzztargets::snapshotBaseFile() = fuzzseeds::smallDatabaseFile(852);
  fuzztargets::OpenedFile swept;
  ASSERT_TRUE(fuzztargets::openWithCatalog(swept, fuzztargets::snapshotBaseFile()));
  const fs::path saved = snapshotScratch().parent_path() / "saved.snap";
  ASSERT_TRUE(saveSnapshot(saved.u16string(), u"C:\\data\\small.mdf", 0, swept.app, *swept.file));
  const auto bytes = testfiles::readAll(saved);
  EXPECT_EQ(fuzztargets::snapshotMaps(bytes.data(), bytes.size(), snapshotScratch()), liveRows(d));
  // Without its page maps the snapshot leaves the run nothing to read.
  EXPECT_EQ(fuzztargets::snapshotMaps(bytes.data(), 40, snapshotScratch()), 0u);
}

// Stand-in byte mutators: one rewrites every byte, one also shortens.
std::size_t invertBytes(std::uint8_t* data, std::size_t size, std::size_t) {
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(~data[i]);
  return size;
}
std::size_t invertAndShorten(std::uint8_t* data, std::size_t size, std::size_t maxSize) {
  invertBytes(data, size, maxSize);
  return size / 2;
}

std::vector<std::uint8_t> numberedPages(std::size_t pages) {
  std::vector<std::uint8_t> bytes(pages * fuzztargets::kFuzzPageSize);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i / fuzztargets::kFuzzPageSize * 37 + i);
  return bytes;
}

TEST(PageFileMutator, KeepsWholePagesAndMovesOnlyWholePages) {
  constexpr std::size_t P = fuzztargets::kFuzzPageSize;
  const std::vector<std::uint8_t> original = numberedPages(6);
  std::set<std::size_t> sizes;
  for (unsigned seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE(seed);
    std::vector<std::uint8_t> bytes = original;
    bytes.resize(8 * P);
    const std::size_t size = fuzztargets::mutatePageFile(bytes.data(), original.size(), bytes.size(), seed,
                                                         seed % 2 ? &invertBytes : &invertAndShorten);
    ASSERT_EQ(size % P, 0u);
    ASSERT_GE(size, 5 * P);
    ASSERT_LE(size, 7 * P);
    sizes.insert(size);
    // One step changes one page, or two when it swaps them.
    std::size_t changed = 0;
    for (std::size_t p = 0; p < std::min<std::size_t>(size / P, 6); ++p)
      changed += std::equal(bytes.begin() + static_cast<long>(p * P), bytes.begin() + static_cast<long>((p + 1) * P),
                            original.begin() + static_cast<long>(p * P))
                     ? 0
                     : 1;
    EXPECT_LE(changed, 2u);
  }
  // Pages were appended and dropped over the runs.
  EXPECT_EQ(sizes.count(5 * P), 1u);
  EXPECT_EQ(sizes.count(7 * P), 1u);
  EXPECT_EQ(sizes.count(6 * P), 1u);
}

TEST(PageFileMutator, PadsAPartialPageAndLeavesSmallBuffersToTheByteMutator) {
  constexpr std::size_t P = fuzztargets::kFuzzPageSize;
  std::vector<std::uint8_t> bytes(3 * P, 0xAB);
  const std::size_t size = fuzztargets::mutatePageFile(bytes.data(), P + 100, bytes.size(), 7, &invertBytes);
  EXPECT_EQ(size % P, 0u);
  EXPECT_GE(size, P);
  std::vector<std::uint8_t> small(100, 1);
  EXPECT_EQ(fuzztargets::mutatePageFile(small.data(), 60, small.size(), 7, &invertAndShorten), 30u);
}

TEST(PageFileMutator, CrossingTakesEachPageFromOneFileAtItsPosition) {
  constexpr std::size_t P = fuzztargets::kFuzzPageSize;
  const std::vector<std::uint8_t> a = numberedPages(5);
  std::vector<std::uint8_t> b = numberedPages(3);
  for (auto& x : b) x = static_cast<std::uint8_t>(x ^ 0x5A);
  std::vector<std::uint8_t> out(8 * P);
  bool tookFromSecond = false;
  for (unsigned seed = 0; seed < 20; ++seed) {
    const std::size_t size =
        fuzztargets::crossPageFiles(a.data(), a.size(), b.data(), b.size(), out.data(), out.size(), seed);
    ASSERT_EQ(size, a.size());
    for (std::size_t p = 0; p < 5; ++p) {
      const auto at = out.begin() + static_cast<long>(p * P);
      const bool fromA = std::equal(at, at + static_cast<long>(P), a.begin() + static_cast<long>(p * P));
      const bool fromB = p < 3 && std::equal(at, at + static_cast<long>(P), b.begin() + static_cast<long>(p * P));
      EXPECT_TRUE(fromA || fromB) << "page " << p;
      tookFromSecond = tookFromSecond || fromB;
    }
  }
  EXPECT_TRUE(tookFromSecond);
}

}  // namespace
