// A catalog page whose header ids are damaged still holds its table's rows:
// one flipped byte of its index id or object id must not hide the tables
// those rows describe. The page is filed under its table again by its place
// in the table's chain, the table's IAM and the shape of its rows, and the
// disagreement is reported.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/CatalogBuilder.h"
#include "catalog/SystemPageReclaim.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "testing/DatabaseBuilder.h"

namespace {

constexpr std::size_t kPage = 8192;
constexpr std::int32_t kObjects = 34;    // sysschobjs
constexpr std::int32_t kAllocUnits = 7;  // sysallocunits
constexpr std::int32_t kColumns = 41;    // syscolpars

struct Opened {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;

  explicit Opened(std::vector<std::uint8_t> bytes) {
    file = openDatabaseFile(std::make_unique<MemoryByteSource>(std::move(bytes)), u"/mem/catalog.mdf", ui, app, 0);
    if (file && file->opened) catalog = buildCatalog(*file, app, ui);
  }

  std::vector<std::int32_t> dataPagesOf(std::int32_t objectId) const {
    std::vector<std::int32_t> pages;
    auto it = file->systemPages.find(objectId);
    if (it != file->systemPages.end())
      for (const PageRef& ref : it->second)
        if (ref.type == 1) pages.push_back(ref.pageNumber);
    return pages;
  }
};

// Enough tables (each with a key) with long enough names that the objects
// table fills several pages.
std::vector<std::uint8_t> manyTables() {
  synth::DatabaseDescription d;
  for (int t = 0; t < 40; ++t) {
    synth::TableDescription table;
    table.name = u"Table" + std::u16string(1, char16_t(u'A' + t / 26)) + std::u16string(1, char16_t(u'a' + t % 26)) +
                 std::u16string(100, u'x');
    synth::ColumnDescription id;
    id.name = u"Id";
    id.type = synth::xtype::kInt;
    id.nullable = false;
    table.columns = {id};
    table.indexes = {{u"PK_" + table.name, {u"Id"}, true, true, true, false}};
    table.rows = {{synth::SqlValue::of(u"1")}};
    d.tables.push_back(std::move(table));
  }
  synth::DatabaseBuilder builder(d);
  return builder.build().bytes();
}

using ObjectKey = std::tuple<std::int32_t, std::u16string, std::u16string>;

std::vector<ObjectKey> objectsOf(const Catalog& c) {
  std::vector<ObjectKey> out;
  for (const ObjectEntry& o : c.objects) out.emplace_back(o.objectId, o.name, o.typeCode);
  return out;
}

std::vector<std::int64_t> unitsOf(const Catalog& c) {
  std::vector<std::int64_t> out;
  for (const AllocUnitEntry& u : c.allocUnits) out.push_back(u.allocUnitId);
  return out;
}

struct HeaderCase {
  const char* what;
  std::int32_t table;
  std::size_t pageIndex;  // which of the table's data pages
  std::size_t byte;       // header byte flipped
  std::uint8_t mask;
  const char* evidence;  // what the report names as the page's place
};

TEST(SystemPageReclaim, ACatalogPageWithDamagedHeaderIdsKeepsItsRows) {
  const std::vector<std::uint8_t> sound = manyTables();
  const Opened base(sound);
  ASSERT_TRUE(base.catalog);
  ASSERT_TRUE(base.file->findings.empty()) << base.file->findings.toTsv();
  ASSERT_GE(base.dataPagesOf(kObjects).size(), 3u) << "the objects table fills several pages";
  ASSERT_EQ(base.dataPagesOf(kColumns).size(), 1u) << "the columns table fits one page";
  ASSERT_EQ(base.dataPagesOf(kAllocUnits).size(), 1u) << "the allocation units fit one page";
  ASSERT_GT(base.catalog->objects.size(), 90u);

  const std::vector<HeaderCase> cases = {
      {"objects table, first page, high byte of the index id", kObjects, 0, 7, 0x01, "linked into the chain"},
      {"objects table, middle page, high byte of the index id", kObjects, 1, 7, 0x01, "linked into the chain"},
      {"objects table, last page, high byte of the index id", kObjects, 99, 7, 0x80, "linked into the chain"},
      {"objects table, middle page, second byte of the object id", kObjects, 1, 25, 0x01, "linked into the chain"},
      // One page each: only their IAM tells where it belongs.
      {"columns table, its page, low byte of the index id", kColumns, 0, 6, 0x02, "allocated by the IAM"},
      {"allocation units, its page, high byte of the index id", kAllocUnits, 0, 7, 0x01, "allocated by the IAM"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::int32_t> pages = base.dataPagesOf(c.table);
    ASSERT_FALSE(pages.empty());
    const std::int32_t page = pages[std::min(c.pageIndex, pages.size() - 1)];
    std::vector<std::uint8_t> bytes = sound;
    bytes[static_cast<std::size_t>(page) * kPage + c.byte] ^= c.mask;

    const Opened damaged(std::move(bytes));
    ASSERT_TRUE(damaged.catalog);
    EXPECT_EQ(objectsOf(*damaged.catalog), objectsOf(*base.catalog));
    EXPECT_EQ(unitsOf(*damaged.catalog), unitsOf(*base.catalog));
    EXPECT_EQ(damaged.catalog->columns.size(), base.catalog->columns.size());
    EXPECT_EQ(damaged.dataPagesOf(c.table), pages) << "filed again in its place";
    const auto& found = damaged.file->findings.entries();
    ASSERT_EQ(found.size(), 1u) << damaged.file->findings.toTsv();
    EXPECT_EQ(found[0].kind, DamageKind::HeaderIdsDisagree);
    EXPECT_EQ(found[0].page, page);
    EXPECT_EQ(found[0].objectId, c.table);
    EXPECT_NE(found[0].detail.find(c.evidence), std::string::npos) << found[0].detail;
  }
}

// A user page is never taken for a catalog page: its records are not the
// catalog table's rows, even where a damaged link of a catalog page points
// at it.
TEST(SystemPageReclaim, APageWhoseRowsAreNotTheTablesStaysOut) {
  const std::vector<std::uint8_t> sound = manyTables();
  Opened base(sound);
  ASSERT_TRUE(base.catalog);
  const std::vector<std::int32_t> objectPages = base.dataPagesOf(kObjects);
  ASSERT_GE(objectPages.size(), 2u);
  // The last objects page links on to a data page of a user table.
  base.catalog->buildTableDefinition(base.catalog->findObject(u"TableAa" + std::u16string(100, u'x'), u"U "));
  ASSERT_FALSE(base.catalog->current.tablePages.empty());
  const std::int32_t userPage = base.catalog->current.tablePages.front().pageNumber;
  std::vector<std::uint8_t> bytes = sound;
  const std::size_t next = static_cast<std::size_t>(objectPages.back()) * kPage + 16;
  for (int i = 0; i < 4; ++i) bytes[next + i] = static_cast<std::uint8_t>(userPage >> (8 * i));

  const Opened damaged(std::move(bytes));
  ASSERT_TRUE(damaged.catalog);
  EXPECT_EQ(objectsOf(*damaged.catalog), objectsOf(*base.catalog));
  EXPECT_EQ(damaged.dataPagesOf(kObjects), objectPages);
  EXPECT_TRUE(damaged.file->findings.empty()) << damaged.file->findings.toTsv();
}

}  // namespace
