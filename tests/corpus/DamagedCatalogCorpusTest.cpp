// Real files with the damage a recovery specialist meets: a file cut inside
// a page, next-page links bent into other tables, one flipped byte in a
// catalog page header, lost allocation-unit, rowset and column rows. Each
// costs no more than what it destroyed: every table keeps exactly its rows
// (in standard mode, the one that trusts the file's structures), and what
// was damaged is in the report.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "catalog/CatalogBuilder.h"
#include "catalog/SystemRecord.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "rows/TablePageWalk.h"
#include "testing/TestFiles.h"

namespace {

constexpr std::size_t kPage = 8192;
constexpr std::int32_t kRowsets = 5;
constexpr std::int32_t kAllocUnits = 7;
constexpr std::int32_t kObjects = 34;
constexpr std::int32_t kColumns = 41;
struct CorpusCase {
  const char* file;
  // Every in-row unit of the file's tables carries its rowset's id.
  bool unitsCarryRowsetIds;
};
// A SQL Server 2008 file carried over from 2000 (units of 2000 shape) and a
// file made by SQL Server 2012 or later.
const CorpusCase kFiles[] = {{"inat97__CSDLNC__NORTHWND.MDF", true}, {"B-White__HalloweenCart__Halloween.mdf", false}};

void PrintTo(const CorpusCase& c, std::ostream* out) { *out << c.file; }

using Rows = std::multiset<std::vector<std::u16string>>;

struct Recovery {
  bool opened = false;
  std::size_t objects = 0;
  std::map<std::u16string, Rows> rows;                     // by table
  std::map<std::u16string, std::size_t> rawRows;           // rows of the tables shown as raw records
  std::map<std::u16string, std::set<std::int32_t>> pages;  // pages that gave rows
  std::map<std::u16string, std::int64_t> stored;           // row counts the catalog stores
  DamageReport report;
};

Recovery recover(std::vector<std::uint8_t> bytes, int mode = kStandardRecovery) {
  Recovery out;
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  app.loadCollationMap();
  app.recoveryMode = mode;
  auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(std::move(bytes)), u"/mem/damaged.mdf", ui, app, 0);
  if (!file || !file->opened) return out;
  auto catalog = buildCatalog(*file, app, ui);
  if (!catalog) return out;
  out.opened = true;
  out.objects = catalog->objects.size();
  file->findings.forwardTo(&out.report);
  const std::vector<ObjectEntry> objects = catalog->objects;
  for (const ObjectEntry& object : objects) {
    if (object.typeCode != u"U ") continue;
    catalog->buildTableDefinition(object);
    const bool raw = catalog->current.columnsLost;
    if (raw) out.rawRows[object.name] = 0;
    out.stored[object.name] = catalog->storedRowCount(object.objectId);
    Rows& rows = out.rows[object.name];
    TablePageWalk walk(*file, *catalog, catalog->current, app, nullptr, RowPurpose::TableRows, &out.report);
    walk.run([&](const PageRef& page, std::vector<MaterializedRow>& got) {
      if (!got.empty()) out.pages[object.name].insert(page.pageNumber);
      for (const MaterializedRow& r : got) {
        std::vector<std::u16string> values;
        for (const MaterializedColumn& c : r.columns) values.push_back(c.isNull ? u"\\N" : c.valueText);
        rows.insert(std::move(values));
        if (raw) ++out.rawRows[object.name];
      }
    });
  }
  return out;
}

std::size_t entries(const DamageReport& report, DamageKind kind) { return report.count(kind); }

class DamagedCatalogCorpus : public ::testing::TestWithParam<CorpusCase> {
 protected:
  void SetUp() override {
    if (!corpus::corpusReady()) GTEST_SKIP() << "corpus not found at " << corpus::kCorpus;
    sound_ = testfiles::readAll(corpus::kUnpacked / GetParam().file);
    ASSERT_FALSE(sound_.empty());
    baseline_ = recover(sound_);
    ASSERT_TRUE(baseline_.opened);
    ASSERT_GE(baseline_.rows.size(), 3u);
    // The file's own pages, as its sweep filed them.
    file_ = openDatabaseFile(std::make_unique<MemoryByteSource>(sound_), u"/mem/sound.mdf", ui_, app_, 0);
    ASSERT_TRUE(file_->opened);
    catalog_ = buildCatalog(*file_, app_, ui_);
  }

  // The tables whose rows fill the most pages, most first.
  std::vector<std::u16string> largestTables() const {
    std::vector<std::u16string> names;
    for (const auto& [name, pages] : baseline_.pages) names.push_back(name);
    std::stable_sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
      return baseline_.pages.at(a).size() > baseline_.pages.at(b).size();
    });
    return names;
  }

  std::vector<std::int32_t> systemDataPages(std::int32_t objectId) const {
    std::vector<std::int32_t> pages;
    for (const PageRef& ref : file_->systemPages.at(objectId))
      if (ref.type == 1) pages.push_back(ref.pageNumber);
    return pages;
  }

  CKelvraTarnwellProjApp app_;
  RecordingUiPort ui_;
  std::vector<std::uint8_t> sound_;
  Recovery baseline_;
  std::unique_ptr<DatabaseFile> file_;
  std::unique_ptr<Catalog> catalog_;
};

TEST_P(DamagedCatalogCorpus, AFileCutInsideAPageIsReadAtItsPagesPlaces) {
  const std::size_t whole = sound_.size() / kPage - 1;
  // Cut lengths into the last page at which some row shows, at the shifted
  // place, the number of the page it lies in.
  std::vector<std::size_t> cuts;
  for (std::size_t r = 1; r < kPage && cuts.size() < 2; ++r)
    for (std::size_t p = 8; p < whole; ++p) {
      const std::size_t at = p * kPage + r + 32;
      const std::uint32_t n = std::uint32_t(sound_[at]) | std::uint32_t(sound_[at + 1]) << 8 |
                              std::uint32_t(sound_[at + 2]) << 16 | std::uint32_t(sound_[at + 3]) << 24;
      if (n == p) {
        cuts.push_back(r);
        break;
      }
    }
  ASSERT_FALSE(cuts.empty());
  const Recovery atBoundary = recover(std::vector<std::uint8_t>(sound_.begin(), sound_.begin() + whole * kPage));
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("cut " + std::to_string(cut) + " bytes into page " + std::to_string(whole));
    const Recovery r = recover(std::vector<std::uint8_t>(sound_.begin(), sound_.begin() + whole * kPage + cut));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.rows, atBoundary.rows);
    EXPECT_EQ(entries(r.report, DamageKind::TailTorn), 1u) << r.report.toTsv();
  }
}

TEST_P(DamagedCatalogCorpus, LinksBentIntoOtherTablesGiveOnlyTheTablesOwnRows) {
  const std::vector<std::u16string> tables = largestTables();
  const auto& first = baseline_.pages.at(tables.at(0));
  const auto& second = baseline_.pages.at(tables.at(1));
  ASSERT_GE(first.size(), 2u);
  std::vector<std::uint8_t> bytes = sound_;
  // Every page of the second largest table links on into a page of the
  // largest one.
  auto into = first.begin();
  for (std::int32_t page : second) {
    const std::uint32_t next = static_cast<std::uint32_t>(*into);
    for (int i = 0; i < 4; ++i) bytes[page * kPage + 16 + i] = static_cast<std::uint8_t>(next >> (8 * i));
    if (++into == first.end()) into = first.begin();
  }
  const Recovery r = recover(std::move(bytes));
  ASSERT_TRUE(r.opened);
  EXPECT_EQ(r.rows, baseline_.rows) << "every table keeps exactly its rows";
  EXPECT_GE(entries(r.report, DamageKind::OtherUnitSkipped), 1u) << r.report.toTsv();
}

TEST_P(DamagedCatalogCorpus, AFlippedIndexIdByteHidesNoTable) {
  for (std::int32_t page : systemDataPages(kObjects)) {
    SCOPED_TRACE("objects page " + std::to_string(page));
    std::vector<std::uint8_t> bytes = sound_;
    bytes[page * kPage + 7] ^= 0x01;
    const Recovery r = recover(std::move(bytes));
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.objects, baseline_.objects);
    EXPECT_EQ(r.rows, baseline_.rows);
    EXPECT_EQ(entries(r.report, DamageKind::HeaderIdsDisagree), 1u) << r.report.toTsv();
  }
}

// Without its allocation-unit rows the catalog cannot say where a table's
// pages are; standard mode reads what advanced mode reads, the pages the
// sweep found under the table's rowset id. Units carried over from SQL
// Server 2000 carry that id, so there every row comes back; units a later
// server minted apart from their rowset cannot be told, and no page of
// another unit may be taken for them.
TEST_P(DamagedCatalogCorpus, ZeroedAllocationUnitsCostStandardModeNoMoreThanAdvancedMode) {
  std::vector<std::uint8_t> bytes = sound_;
  for (std::int32_t page : systemDataPages(kAllocUnits))
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page * kPage), kPage, 0);
  const Recovery standard = recover(bytes, kStandardRecovery);
  const Recovery advanced = recover(bytes, kAdvancedRecovery);
  ASSERT_TRUE(standard.opened);
  EXPECT_EQ(standard.rows, advanced.rows);
  EXPECT_EQ(standard.rows == baseline_.rows, GetParam().unitsCarryRowsetIds);
  for (const auto& [table, rows] : standard.rows)
    for (const auto& row : rows)
      EXPECT_EQ(baseline_.rows.at(table).count(row), 1u)
          << std::string(table.begin(), table.end()) << ": a row the table does not have";
  EXPECT_EQ(entries(standard.report, DamageKind::PagesFromSweep), baseline_.rows.size()) << standard.report.toTsv();
}

TEST_P(DamagedCatalogCorpus, AFlippedRowsetIdKeepsTheTablesRowsInBothModes) {
  const std::u16string table = largestTables().at(0);
  const std::int32_t id = catalog_->findObject(table, u"U ").objectId;
  std::size_t at = 0;
  for (const SystemRecord& row : readSystemTable(*file_, kRowsets, app_.stopRequested)) {
    if (row.fixedView().i32(9).value_or(0) != id || row.fixedView().i32(13).value_or(-1) > 1) continue;
    const std::size_t start = static_cast<std::size_t>(row.page.pageNumber) * kPage;
    const std::size_t slotAt = start + kPage - 2 - 2 * row.slot;
    at = start + (sound_[slotAt] | (sound_[slotAt + 1] << 8)) + 4;  // the rowset id leads the fixed data
  }
  ASSERT_NE(at, 0u);
  for (std::size_t byte = 0; byte < 8; ++byte) {
    SCOPED_TRACE("rowset id byte " + std::to_string(byte));
    std::vector<std::uint8_t> bytes = sound_;
    bytes[at + byte] ^= 0x10;
    for (int mode : {kStandardRecovery, kAdvancedRecovery}) {
      const Recovery r = recover(bytes, mode);
      ASSERT_TRUE(r.opened);
      EXPECT_EQ(r.rows.at(table), baseline_.rows.at(table)) << "mode " << mode;
    }
  }
}

TEST_P(DamagedCatalogCorpus, TablesWhoseColumnsAreLostShowTheirRecords) {
  std::vector<std::uint8_t> bytes = sound_;
  for (std::int32_t page : systemDataPages(kColumns))
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page * kPage), kPage, 0);
  const Recovery r = recover(std::move(bytes));
  ASSERT_TRUE(r.opened);
  ASSERT_EQ(r.rawRows.size(), baseline_.rows.size()) << "every table lost its columns";
  for (const auto& [table, count] : r.rawRows) {
    SCOPED_TRACE(std::string(table.begin(), table.end()));
    EXPECT_EQ(static_cast<std::int64_t>(count), r.stored.at(table)) << "one row per record";
    for (const auto& row : r.rows.at(table)) {
      ASSERT_EQ(row.size(), 1u);
      EXPECT_EQ(row[0].rfind(u"0x", 0), 0u);
    }
  }
  EXPECT_EQ(entries(r.report, DamageKind::ColumnsUnknown), baseline_.rows.size()) << r.report.toTsv();
}

INSTANTIATE_TEST_SUITE_P(TwoCatalogShapes, DamagedCatalogCorpus, ::testing::ValuesIn(kFiles));

}  // namespace
