// A table's rows through its page walk, over whole synthetic databases:
// values and nulls, forwarded and deleted rows, large values, computed
// columns and the choice of walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "RowsDatabaseSupport.h"
#include "common/WideText.h"
#include "rows/RowMaterializer.h"

namespace {

using namespace rowstest;
using synth::xtype::kBit;
using synth::xtype::kDateTime;
using synth::xtype::kDecimal;
using synth::xtype::kImage;
using synth::xtype::kInt;
using synth::xtype::kNText;
using synth::xtype::kNVarChar;
using synth::xtype::kText;
using synth::xtype::kVarBinary;
using synth::xtype::kVarChar;

synth::TableDescription people(bool clustered) {
  synth::TableDescription t;
  t.name = u"People";
  synth::ColumnDescription amount = column(u"Amount", kDecimal);
  amount.precision = 9;
  amount.scale = 2;
  t.columns = {column(u"Id", kInt, 0, false),
               column(u"Name", kVarChar, 20),
               column(u"Active", kBit),
               column(u"Born", kDateTime),
               amount,
               column(u"Flag", kBit),
               column(u"Note", kNVarChar, 40)};
  if (clustered) t.indexes = {{u"PK_People", {u"Id"}, true, true, true, false}};
  t.rows = {
      {v(u"1"), v(u"Anna"), v(u"1"), v(u"2001-02-03 04:05:06.007"), v(u"12.50"), v(u"0"), v(u"Grüße")},
      // The four letters NULL are text, not a null.
      {v(u"2"), v(u"NULL"), nul(), nul(), nul(), v(u"1"), nul()},
      {v(u"3"), nul(), v(u"0"), v(u"1999-12-31 23:59:59.997"), v(u"-0.01"), nul(), v(u"")},
  };
  return t;
}

std::vector<std::vector<std::u16string>> sortedTexts(const std::vector<MaterializedRow>& rows) {
  std::vector<std::vector<std::u16string>> out;
  for (const auto& r : rows) out.push_back(texts(r));
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<std::vector<std::u16string>> kPeople = {
    {u"1", u"Anna", u"True", u"2001-02-03 04:05:06.007", u"12.50", u"False", u"Grüße"},
    {u"2", u"NULL", u"\\N", u"\\N", u"\\N", u"True", u"\\N"},
    {u"3", u"\\N", u"False", u"1999-12-31 23:59:59.997", u"-0.01", u"\\N", u""},
};

TEST(TablePageWalkTest, ValuesAndNullsOfClusteredTablesAndHeaps) {
  for (bool clustered : {true, false}) {
    synth::DatabaseDescription d;
    d.tables = {people(clustered)};
    OpenedDatabase db;
    db.open(build(d));
    const auto rows = db.rowsOf(u"People");
    EXPECT_EQ(db.lastWalk, clustered ? WalkKind::Chain : WalkKind::Iam);
    EXPECT_EQ(sortedTexts(rows), kPeople) << "clustered " << clustered;
    // The text "NULL" is kept for display; only the flag tells a null.
    for (const auto& r : rows)
      if (r.columns[0].valueText == u"2") {
        EXPECT_FALSE(r.columns[1].isNull);
        EXPECT_TRUE(r.columns[2].isNull);
        EXPECT_EQ(r.columns[2].valueText, u"NULL");
      }
  }
}

TEST(TablePageWalkTest, SequentialVariantReadsTheSameRowsWithoutRowLayouts) {
  synth::DatabaseDescription d;
  d.tables = {people(false)};
  OpenedDatabase db;
  db.open(build(d));
  db.catalog->buildTableDefinition(db.catalog->findObject(u"People", u"U "));
  TableDefinition def = db.catalog->current;
  for (auto& c : def.columns) {
    c.leafOffset = 0;
    c.nullBit = 0;
    c.physicalOrdinal = 0;
  }
  ASSERT_EQ(RowMaterializer::variantFor(def.columns), RowVariant::Sequential);
  std::vector<MaterializedRow> rows;
  TablePageWalk walk(*db.file, *db.catalog, def, db.app);
  walk.run([&](const PageRef&, std::vector<MaterializedRow>& page) {
    for (auto& r : page) rows.push_back(r);
  });
  EXPECT_EQ(sortedTexts(rows), kPeople);
}

TEST(TablePageWalkTest, ForwardedRowsComeOnceThroughTheirStubs) {
  synth::DatabaseDescription d;
  synth::TableDescription t = people(false);
  t.forwardedRows = {0, 2};
  d.tables = {t};
  OpenedDatabase db;
  db.open(build(d));
  EXPECT_EQ(sortedTexts(db.rowsOf(u"People")), kPeople);
  db.app.recoveryMode = 2;  // the page list holds the forwarded records' page too
  EXPECT_EQ(sortedTexts(db.rowsOf(u"People")), kPeople);
}

TEST(TablePageWalkTest, DeletedRowsOnlyWhenShown) {
  synth::DatabaseDescription d;
  synth::TableDescription t = people(true);
  t.ghostRows = {1};
  d.tables = {t};
  OpenedDatabase db;
  db.open(build(d));
  EXPECT_EQ(db.rowsOf(u"People").size(), 2u);
  db.app.showDeletedRecords = 1;
  const auto rows = db.rowsOf(u"People");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const MaterializedRow& r) { return r.isGhost; }), 1);
  EXPECT_EQ(sortedTexts(rows), kPeople);
}

TEST(TablePageWalkTest, DeepScanFindsRowsTheSlotArrayLost) {
  synth::DatabaseDescription d;
  d.tables = {people(true)};
  synth::DatabaseBuilder builder(d);
  std::vector<std::uint8_t> bytes = builder.build().bytes();
  // Drop the last slot of the table's only data page.
  const std::uint32_t page = builder.tables()[0].dataPages.at(0);
  const std::size_t slotCountAt = std::size_t(page) * 8192 + 22;
  ASSERT_EQ(bytes[slotCountAt], 3);
  bytes[slotCountAt] = 2;
  OpenedDatabase db;
  db.open(bytes);
  EXPECT_EQ(db.rowsOf(u"People").size(), 2u);
  db.app.deepScanDeletedRecords = 1;  // alone it changes nothing
  EXPECT_EQ(db.rowsOf(u"People").size(), 2u);
  db.app.showDeletedRecords = 1;
  EXPECT_EQ(sortedTexts(db.rowsOf(u"People")), kPeople);
}

// Each row says where it came from: live in its slot, deleted (a ghost in
// its slot) or found by the deep scan past the slots the array lists; a
// forwarded row stands where its stub does.
TEST(TablePageWalkTest, EveryRowCarriesItsOrigin) {
  struct Expected {
    std::u16string id;
    RecordOrigin origin;
    int slot;
  };
  struct Case {
    const char* what;
    bool clustered;
    std::vector<std::size_t> ghosts;
    std::vector<std::size_t> forwarded;
    bool dropLastSlot;
    std::vector<Expected> rows;  // by Id
  };
  using O = RecordOrigin;
  const std::vector<Case> cases = {
      {"live, ghost and deep-scan",
       true,
       {1},
       {},
       true,
       {{u"1", O::Live, 0}, {u"2", O::Deleted, 1}, {u"3", O::DeepScan, 2}}},
      {"a ghost the slot array lost",
       true,
       {2},
       {},
       true,
       {{u"1", O::Live, 0}, {u"2", O::Live, 1}, {u"3", O::DeepScan, 2}}},
      {"forwarded and deleted in a heap",
       false,
       {1},
       {0},
       false,
       {{u"1", O::Live, 0}, {u"2", O::Deleted, 1}, {u"3", O::Live, 2}}},
  };
  for (const Case& c : cases) {
    synth::DatabaseDescription d;
    synth::TableDescription t = people(c.clustered);
    t.ghostRows = c.ghosts;
    t.forwardedRows = c.forwarded;
    d.tables = {t};
    synth::DatabaseBuilder builder(d);
    std::vector<std::uint8_t> bytes = builder.build().bytes();
    const std::uint32_t page = builder.tables()[0].dataPages.at(0);
    if (c.dropLastSlot) bytes[std::size_t(page) * 8192 + 22] -= 1;  // the header's slot count
    OpenedDatabase db;
    db.open(bytes);
    db.app.showDeletedRecords = 1;
    db.app.deepScanDeletedRecords = 1;
    const auto rows = db.rowsOf(u"People");
    ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
    for (const Expected& e : c.rows) {
      auto it = std::find_if(rows.begin(), rows.end(),
                             [&](const MaterializedRow& r) { return r.columns[0].valueText == e.id; });
      ASSERT_NE(it, rows.end()) << c.what << " Id " << wide::toUtf8(e.id);
      EXPECT_EQ(it->origin, e.origin) << c.what << " Id " << wide::toUtf8(e.id);
      EXPECT_EQ(it->slot, e.slot) << c.what << " Id " << wide::toUtf8(e.id);
      EXPECT_EQ(pageText(it->page), "1:" + std::to_string(page)) << c.what << " Id " << wide::toUtf8(e.id);
    }
    // Without the deleted rows shown, what is left is live.
    db.app.showDeletedRecords = 0;
    for (const auto& r : db.rowsOf(u"People")) EXPECT_EQ(r.origin, RecordOrigin::Live) << c.what;
  }
}

TEST(TablePageWalkTest, AdvancedModeWalksThePageListAndEmptyUnitsHaveNoRows) {
  synth::DatabaseDescription d;
  synth::TableDescription empty;
  empty.name = u"Empty";
  empty.columns = {column(u"Id", kInt)};
  d.tables = {people(true), empty};
  OpenedDatabase db;
  db.open(build(d));
  db.app.recoveryMode = 2;
  EXPECT_EQ(sortedTexts(db.rowsOf(u"People")), kPeople);
  EXPECT_EQ(db.lastWalk, WalkKind::PageList);
  db.app.recoveryMode = 1;
  EXPECT_TRUE(db.rowsOf(u"Empty").empty());
}

synth::TableDescription documents() {
  synth::TableDescription t;
  t.name = u"Documents";
  t.columns = {column(u"Id", kInt, 0, false), column(u"Body", kText),          column(u"Wide", kNText),
               column(u"Picture", kImage),    column(u"Blob", kVarBinary, -1), column(u"Story", kNVarChar, -1),
               column(u"Total", kInt)};
  t.columns[6].computedText = u"([Id]*(2))";
  std::u16string story;
  for (int i = 0; i < 3000; ++i) story += u"Сказка ";  // 42000 bytes: several data records
  std::u16string blob = u"0x";
  for (int i = 0; i < 5000; ++i) blob += u"00FF";
  t.rows = {{v(u"1"), v(u"plain text"), v(u"日本語のテキスト"), v(u"0x00010200"), synth::SqlValue::of(blob),
             synth::SqlValue::of(story), nul()},
            {v(u"2"), nul(), nul(), nul(), nul(), nul(), nul()}};
  t.indexes = {{u"PK_Documents", {u"Id"}, true, true, true, false}};
  return t;
}

TEST(TablePageWalkTest, LargeValuesThroughTextPointersAndRoots) {
  synth::DatabaseDescription d;
  d.tables = {documents()};
  OpenedDatabase db;
  db.open(build(d));
  auto rows = db.rowsOf(u"Documents");
  ASSERT_EQ(rows.size(), 2u);
  if (rows[0].columns[0].valueText != u"1") std::swap(rows[0], rows[1]);
  const auto& c = rows[0].columns;
  EXPECT_EQ(c[1].valueText, u"plain text");
  // Wide values are UTF-16 whatever their bytes; binary values are bytes.
  EXPECT_EQ(c[2].valueText, u"日本語のテキスト");
  EXPECT_EQ(c[3].valueText, u"0x00010200");
  std::u16string blob = u"0x";
  for (int i = 0; i < 5000; ++i) blob += u"00FF";
  EXPECT_EQ(c[4].valueText, blob);
  EXPECT_EQ(c[5].valueText.size(), 3000u * 7);
  EXPECT_EQ(c[5].valueText.substr(0, 7), u"Сказка ");
  // A computed column is not stored: its text stays empty and not null.
  EXPECT_EQ(c[6].valueText, u"");
  EXPECT_FALSE(c[6].isNull);
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_TRUE(rows[1].columns[i].isNull) << i;

  db.app.displayMode = 1;
  rows = db.rowsOf(u"Documents");
  if (rows[0].columns[0].valueText != u"1") std::swap(rows[0], rows[1]);
  EXPECT_EQ(rows[0].columns[1].valueText, u"<BINARY DATA>");
  EXPECT_EQ(rows[0].columns[3].valueText, u"<BINARY DATA>");
  EXPECT_EQ(rows[0].columns[4].valueText, u"<BIG BINARY DATA>");
  EXPECT_EQ(rows[0].columns[5].valueText, u"<BIG BINARY DATA>");
}

TEST(TablePageWalkTest, ColumnsAddedAfterARowWasWrittenAreNull) {
  synth::DatabaseDescription d;
  d.tables = {people(true)};
  OpenedDatabase db;
  db.open(build(d));
  db.catalog->buildTableDefinition(db.catalog->findObject(u"People", u"U "));
  TableDefinition def = db.catalog->current;
  ColumnDefinition added = def.columns[0];
  added.name = u"Added";
  added.columnId = 99;
  added.nullBit = 8;
  added.physicalOrdinal = 8;
  added.leafOffset = 4;
  def.columns.push_back(added);
  TablePageWalk walk(*db.file, *db.catalog, def, db.app);
  int rows = 0;
  walk.run([&](const PageRef&, std::vector<MaterializedRow>& page) {
    for (auto& r : page) {
      ++rows;
      EXPECT_TRUE(r.columns.back().isNull);
      EXPECT_EQ(r.columns.back().valueText, u"NULL");
    }
  });
  EXPECT_EQ(rows, 3);
}

// A damaged page in the middle of a clustered table's chain: the rows behind
// it still come, through the unit's IAM pages, each once; only the damaged
// page's own rows are lost.
TEST(TablePageWalkTest, ChainCutByADamagedPageGoesOnThroughTheIam) {
  synth::TableDescription t;
  t.name = u"Long";
  t.columns = {column(u"Id", kInt, 0, false), column(u"Pad", kVarChar, 400)};
  t.indexes = {{u"PK_Long", {u"Id"}, true, true, true, false}};
  for (int i = 1; i <= 120; ++i) t.rows.push_back({v(wide::fromUtf8(std::to_string(i))), v(std::u16string(300, u'x'))});
  synth::DatabaseDescription d;
  d.tables = {t};

  // Which rows the page that gets damaged holds, read from the sound file.
  synth::DatabaseBuilder sound(d);
  OpenedDatabase whole;
  whole.open(sound.build().bytes());
  const std::uint32_t damaged = sound.tables().at(0).dataPages.at(2);
  ASSERT_GE(sound.tables().at(0).dataPages.size(), 5u);
  std::set<std::u16string> expected;
  for (const auto& r : whole.rowsOf(u"Long"))
    if (r.page.pageNumber != std::int32_t(damaged)) expected.insert(r.columns[0].valueText);
  ASSERT_LT(expected.size(), 120u);

  for (synth::PageDamage kind : {synth::PageDamage::kGarbage, synth::PageDamage::kZeroed}) {
    d.damage = {{u"Long", 2, kind}};
    OpenedDatabase db;
    db.open(build(d));
    const auto rows = db.rowsOf(u"Long");
    EXPECT_EQ(db.lastWalk, WalkKind::Chain);
    std::multiset<std::u16string> got;
    for (const auto& r : rows) got.insert(r.columns[0].valueText);
    EXPECT_EQ(got.size(), expected.size()) << "no row twice, damage " << int(kind);
    EXPECT_EQ(std::set<std::u16string>(got.begin(), got.end()), expected);
  }
}

// A computed column that is not stored, in the middle of the table: the
// columns behind it are placed by their own row-set entries, not shifted.
TEST(TablePageWalkTest, ColumnsBehindAComputedColumnKeepTheirValues) {
  synth::TableDescription t;
  t.name = u"Mid";
  synth::ColumnDescription twice = column(u"Twice", kInt);
  twice.computedText = u"([Id]*(2))";
  t.columns = {column(u"Id", kInt, 0, false), twice, column(u"After", kInt), column(u"Born", kDateTime),
               column(u"Note", kVarChar, 20)};
  t.indexes = {{u"PK_Mid", {u"Id"}, true, true, true, false}};
  t.rows = {{v(u"1"), nul(), v(u"7"), v(u"2001-02-03 04:05:06.007"), v(u"first")},
            {v(u"2"), nul(), nul(), nul(), v(u"second")}};
  synth::DatabaseDescription d;
  d.tables = {t};
  OpenedDatabase db;
  db.open(build(d));
  EXPECT_EQ(sortedTexts(db.rowsOf(u"Mid")),
            (std::vector<std::vector<std::u16string>>{{u"1", u"", u"7", u"2001-02-03 04:05:06.007", u"first"},
                                                      {u"2", u"", u"\\N", u"\\N", u"second"}}));
}

}  // namespace
