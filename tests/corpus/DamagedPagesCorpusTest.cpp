// Real files with one page damaged at a time: every page that holds
// anything is zeroed, has its header scrambled, or has everything behind
// its header scrambled (data pages each of the three, other pages one of
// them in turn), and the whole recovery (open, catalog, the rows of
// every user table, module texts) runs to its end under the sanitizers. A
// damaged data page costs at most the rows it held: the rows of every other
// page still come back.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "catalog/CatalogBuilder.h"
#include "catalog/ModuleTexts.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "rows/TablePageWalk.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using corpus::kCorpus;
using corpus::kUnpacked;
constexpr std::size_t kPageSize = 8192;
constexpr std::size_t kHeaderSize = 96;

struct Recovery {
  bool opened = false;
  std::int64_t rows = 0;
  std::map<std::int32_t, std::int64_t> rowsOnPage;  // page number -> rows it gave
};

Recovery recover(std::vector<std::uint8_t> bytes) {
  Recovery out;
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  app.loadCollationMap();
  app.recoveryMode = 1;
  auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(std::move(bytes)), u"/mem/damaged.mdf", ui, app, 0);
  if (!file || !file->opened) return out;
  auto catalog = buildCatalog(*file, app, ui);
  if (!catalog) return out;
  out.opened = true;
  const std::vector<ObjectEntry> objects = catalog->objects;
  for (const ObjectEntry& object : objects) {
    if (object.typeCode != u"U ") continue;
    catalog->buildTableDefinition(object);
    TablePageWalk walk(*file, *catalog, catalog->current, app);
    walk.run([&out](const PageRef& page, std::vector<MaterializedRow>& rows) {
      out.rowsOnPage[page.pageNumber] += std::int64_t(rows.size());
      out.rows += std::int64_t(rows.size());
    });
  }
  readModuleTexts(*file, *catalog, app, ui);
  return out;
}

enum class Damage { Zeroed, Header, Body };

void damage(std::vector<std::uint8_t>& bytes, std::size_t page, Damage kind, std::mt19937& random) {
  std::uint8_t* p = bytes.data() + page * kPageSize;
  switch (kind) {
    case Damage::Zeroed:
      std::fill(p, p + kPageSize, std::uint8_t{0});
      break;
    case Damage::Header:
      for (std::size_t i = 0; i < kHeaderSize; ++i) p[i] = static_cast<std::uint8_t>(random());
      break;
    case Damage::Body:
      for (std::size_t i = kHeaderSize; i < kPageSize; ++i) p[i] = static_cast<std::uint8_t>(random());
      break;
  }
}

TEST(DamagedPagesCorpusTest, EachDamagedPageCostsAtMostItsOwnRows) {
  if (!corpus::corpusReady()) GTEST_SKIP() << "corpus not found at " << kCorpus;
  // One file of each catalog layout: 7.0/2000, 2005, and 2012+ with large
  // values and a computed column.
  const char* files[] = {"ahaoouba__sqldata__pubs.mdf", "edwardyi__rentHouse__RentHouse.mdf",
                         "B-White__HalloweenCart__Halloween.mdf"};
  std::mt19937 random(20261213);
  for (const char* name : files) {
    const std::vector<std::uint8_t> sound = testfiles::readAll(kUnpacked / name);
    ASSERT_FALSE(sound.empty()) << name;
    const Recovery baseline = recover(sound);
    ASSERT_TRUE(baseline.opened) << name;
    ASSERT_GT(baseline.rows, 0) << name;
    int damagedDataPages = 0;
    for (std::size_t page = 0; page < sound.size() / kPageSize; ++page) {
      if (sound[page * kPageSize + 1] == 0) continue;  // page type 0: nothing there
      const auto own = baseline.rowsOnPage.find(std::int32_t(page));
      const bool dataPage = own != baseline.rowsOnPage.end() && own->second > 0;
      damagedDataPages += dataPage ? 1 : 0;
      for (Damage kind : {Damage::Zeroed, Damage::Header, Damage::Body}) {
        // Pages without rows of their own take one kind of damage each, in
        // turn, to keep the run short.
        if (!dataPage && int(kind) != int(page % 3)) continue;
        std::vector<std::uint8_t> bytes = sound;
        damage(bytes, page, kind, random);
        const Recovery r = recover(std::move(bytes));
        if (!dataPage) continue;  // system pages may take the catalog with them
        const std::string where =
            std::string(name) + " page " + std::to_string(page) + " damage " + std::to_string(int(kind));
        ASSERT_TRUE(r.opened) << where;
        std::int64_t fromOtherPages = 0;
        for (const auto& [number, count] : r.rowsOnPage)
          if (number != std::int32_t(page)) fromOtherPages += count;
        EXPECT_EQ(fromOtherPages, baseline.rows - own->second) << where;
      }
    }
    EXPECT_GT(damagedDataPages, 0) << name;
  }
}

}  // namespace
