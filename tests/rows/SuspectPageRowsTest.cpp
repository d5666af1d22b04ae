// Rows decoded from a page whose slot array is scrambled, or whose checksum
// fails, can be garbage that looks like rows. Each such row is marked in the
// damage report with its page and slot, and a run that asks for it leaves
// the page's rows out while the table's other pages give theirs unchanged.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RowsDatabaseSupport.h"
#include "common/ByteView.h"
#include "engine/DamageReport.h"
#include "engine/PageChecksum.h"

namespace {

using namespace rowstest;
using synth::xtype::kInt;
using synth::xtype::kNVarChar;

constexpr std::size_t kPage = 8192;
constexpr std::size_t kFlagsAt = 4;
constexpr std::size_t kSlotCountAt = 22;
constexpr std::size_t kFreeDataAt = 30;
constexpr std::size_t kChecksumAt = 60;
constexpr std::uint16_t kFlagChecksum = 0x0200;

std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
void putU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::size_t slotAt(std::uint32_t page, int slot) { return page * kPage + kPage - 2 - 2 * std::size_t(slot); }

using Row = std::vector<std::u16string>;

struct Walked {
  std::map<std::int32_t, std::multiset<Row>> rowsByPage;
  std::multiset<Row> rows;
  std::map<std::pair<std::int32_t, int>, Row> rowAt;  // (page, slot)
  DamageReport report;
};

Walked walkItems(std::vector<std::uint8_t> bytes, bool skipSuspect) {
  Walked out;
  OpenedDatabase db;
  db.open(std::move(bytes));
  ObjectEntry object = db.catalog->findObject(u"Items", u"U ");
  EXPECT_NE(object.objectId, -1);
  db.catalog->buildTableDefinition(object);
  TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app, nullptr, RowPurpose::TableRows, &out.report);
  walk.skipSuspectPages = skipSuspect;
  walk.run([&](const PageRef& page, std::vector<MaterializedRow>& rows) {
    for (const MaterializedRow& r : rows) {
      out.rowsByPage[page.pageNumber].insert(texts(r));
      out.rows.insert(texts(r));
      out.rowAt[{page.pageNumber, r.slot}] = texts(r);
    }
  });
  return out;
}

synth::TableDescription itemsTable() {
  synth::TableDescription t;
  t.name = u"Items";
  t.columns = {column(u"Id", kInt, 0, false), column(u"Code", kInt, 0, false), column(u"Name", kNVarChar, 200)};
  t.indexes = {{u"PK_Items", {u"Id"}, true, true, true, false}};
  for (int i = 1; i <= 150; ++i) {
    const std::string id = std::to_string(i);
    const std::u16string text(id.begin(), id.end());
    t.rows.push_back({v(text), v(text + u"7"), v(u"item " + text + std::u16string(40 + i % 50, u'q'))});
  }
  return t;
}

struct SuspectCase {
  const char* what;
  // Damages the page in place.
  std::function<void(std::vector<std::uint8_t>&, std::uint32_t page)> damage;
  // The rows of the damaged page are still the page's own (only the
  // protection fails).
  bool rowsIntact;
};

TEST(SuspectPageRows, RowsOfAScrambledOrFailingPageAreMarkedAndCanBeLeftOut) {
  const std::vector<SuspectCase> cases = {
      {"slots scrambled into the middle of other records",
       [](auto& b, std::uint32_t p) {
         const int slots = u16At(b, p * kPage + kSlotCountAt);
         for (int s = 1; s < slots; s += 2) putU16(b, slotAt(p, s), u16At(b, slotAt(p, s - 1)) + 11);
       },
       false},
      {"two slots at one record", [](auto& b, std::uint32_t p) { putU16(b, slotAt(p, 3), u16At(b, slotAt(p, 2))); },
       false},
      {"a slot beyond the page's free space",
       [](auto& b, std::uint32_t p) {
         putU16(b, slotAt(p, 1), static_cast<std::uint16_t>(u16At(b, p * kPage + kFreeDataAt) + 24));
       },
       false},
      {"a checksum that does not match the page",
       [](auto& b, std::uint32_t p) {
         putU16(b, p * kPage + kFlagsAt, u16At(b, p * kPage + kFlagsAt) | kFlagChecksum);
         const std::uint32_t wrong =
             pageChecksum(ByteView(std::span<const std::uint8_t>(b.data() + p * kPage, kPage))) ^ 0x00A5A5A5u;
         for (int i = 0; i < 4; ++i) b[p * kPage + kChecksumAt + i] = static_cast<std::uint8_t>(wrong >> (8 * i));
       },
       true},
  };
  synth::DatabaseDescription d;
  d.tables = {itemsTable()};
  synth::DatabaseBuilder builder(d);
  const std::vector<std::uint8_t> original = builder.build().bytes();
  const synth::BuiltTable& items = builder.tables().at(0);
  ASSERT_GE(items.dataPages.size(), 3u);
  const auto damagedPage = static_cast<std::int32_t>(items.dataPages.at(1));

  const Walked sound = walkItems(original, false);
  ASSERT_EQ(sound.rows.size(), 150u);
  ASSERT_EQ(sound.report.count(DamageKind::SuspectPageRow), 0u) << sound.report.toTsv();
  ASSERT_EQ(walkItems(original, true).rows, sound.rows) << "a sound page is never left out";

  for (const SuspectCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = original;
    c.damage(bytes, static_cast<std::uint32_t>(damagedPage));

    // Kept: every row of the damaged page is marked with page and slot, and
    // only rows of that page differ from the sound file's.
    const Walked kept = walkItems(bytes, false);
    std::set<std::pair<std::int32_t, int>> marked;
    for (const DamageEntry& e : kept.report.entries())
      if (e.kind == DamageKind::SuspectPageRow) marked.insert({e.page, e.slot});
    std::set<std::pair<std::int32_t, int>> rowsOfPage;
    for (const auto& [where, row] : kept.rowAt)
      if (where.first == damagedPage) rowsOfPage.insert(where);
    EXPECT_FALSE(rowsOfPage.empty());
    EXPECT_EQ(marked, rowsOfPage) << kept.report.toTsv();
    for (const auto& [page, rows] : kept.rowsByPage)
      if (page != damagedPage) {
        EXPECT_EQ(rows, sound.rowsByPage.at(page)) << "page " << page;
      }
    if (c.rowsIntact) {
      EXPECT_EQ(kept.rows, sound.rows);
    }

    // Left out: exactly the rows of the other pages, still marked.
    const Walked skipped = walkItems(bytes, true);
    std::multiset<Row> expected;
    for (const auto& [page, rows] : sound.rowsByPage)
      if (page != damagedPage) expected.insert(rows.begin(), rows.end());
    EXPECT_EQ(skipped.rows, expected);
    EXPECT_EQ(skipped.report.count(DamageKind::SuspectPageRow), marked.size());
    for (const DamageEntry& e : skipped.report.entries())
      if (e.kind == DamageKind::SuspectPageRow) {
        EXPECT_NE(e.detail.find("left out"), std::string::npos);
      }
  }
}

}  // namespace
