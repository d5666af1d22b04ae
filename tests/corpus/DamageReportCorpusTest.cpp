// The damage report on real files: undamaged files report no checksum or
// torn-page mismatch on any page a table's rows come from, one flipped byte
// in a checksummed page is reported as a mismatch of that page, and a zeroed
// page is named with its table.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CorpusFiles.h"
#include "catalog/CatalogBuilder.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "rows/TablePageWalk.h"
#include "testing/TestFiles.h"

namespace {

constexpr std::size_t kPage = 8192;
constexpr std::uint16_t kChecksumFlag = 0x200;

struct WalkedPageOf {
  std::int32_t objectId;
  std::int32_t page;
};

struct Recovered {
  bool opened = false;
  DamageReport report;
  std::vector<WalkedPageOf> pages;  // the pages that gave rows, by table
};

void recover(std::vector<std::uint8_t> bytes, Recovered& run) {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  app.loadCollationMap();
  app.recoveryMode = 1;
  auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(std::move(bytes)), u"/mem/corpus.mdf", ui, app, 0);
  if (!file || !file->opened) return;
  auto catalog = buildCatalog(*file, app, ui);
  if (!catalog) return;
  run.opened = true;
  const std::vector<ObjectEntry> objects = catalog->objects;
  for (const ObjectEntry& object : objects) {
    if (object.typeCode != u"U ") continue;
    catalog->buildTableDefinition(object);
    TablePageWalk walk(*file, *catalog, catalog->current, app, nullptr, RowPurpose::TableRows, &run.report);
    walk.run([&](const PageRef& page, std::vector<MaterializedRow>& rows) {
      if (!rows.empty() && page.fileId == 1) run.pages.push_back({object.objectId, page.pageNumber});
    });
  }
}

std::uint16_t flagsOf(const std::vector<std::uint8_t>& bytes, std::int32_t page) {
  const std::size_t at = static_cast<std::size_t>(page) * kPage + 4;
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

TEST(DamageReportCorpus, UndamagedFilesShowNoMismatchAndOneDamagedPageIsNamed) {
  if (!corpus::corpusReady()) GTEST_SKIP() << "corpus not found at " << corpus::kCorpus;
  std::size_t files = 0, checksummedPages = 0;
  bool damagedOne = false;
  for (const auto& path : corpus::corpusFiles()) {
    const std::vector<std::uint8_t> bytes = testfiles::readAll(path);
    Recovered clean;
    recover(bytes, clean);
    if (!clean.opened) continue;
    ++files;
    for (const DamageEntry& e : clean.report.entries())
      EXPECT_NE(e.kind, DamageKind::ChecksumMismatch) << path.filename() << " page " << e.page << ": " << e.detail;
    for (const WalkedPageOf& p : clean.pages)
      if (flagsOf(bytes, p.page) & kChecksumFlag) ++checksummedPages;

    if (damagedOne) continue;
    // The first checksummed data page of a table: one byte flipped in its
    // record area, then the whole page zeroed.
    for (const WalkedPageOf& p : clean.pages) {
      if ((flagsOf(bytes, p.page) & kChecksumFlag) == 0) continue;
      SCOPED_TRACE(path.filename().string() + " page " + std::to_string(p.page));
      damagedOne = true;
      std::vector<std::uint8_t> flipped = bytes;
      flipped[static_cast<std::size_t>(p.page) * kPage + 200] ^= 0x01;
      Recovered one;
      recover(std::move(flipped), one);
      ASSERT_TRUE(one.opened);
      bool mismatch = false;
      for (const DamageEntry& e : one.report.entries())
        mismatch = mismatch || (e.kind == DamageKind::ChecksumMismatch && e.page == p.page && e.objectId == p.objectId);
      EXPECT_TRUE(mismatch) << one.report.toTsv();

      std::vector<std::uint8_t> zeroed = bytes;
      std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(p.page) * kPage), kPage, 0);
      Recovered gone;
      recover(std::move(zeroed), gone);
      ASSERT_TRUE(gone.opened);
      bool named = false;
      for (const DamageEntry& e : gone.report.entries())
        named = named || (e.page == p.page && e.objectId == p.objectId);
      EXPECT_TRUE(named) << gone.report.toTsv();
      break;
    }
  }
  EXPECT_GT(files, 100u);
  EXPECT_GT(checksummedPages, 100u) << "the corpus's checksummed pages were read";
  EXPECT_TRUE(damagedOne);
}

}  // namespace
