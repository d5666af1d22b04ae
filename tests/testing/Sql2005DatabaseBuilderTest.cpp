// Whole SQL Server 2005 files from the writer (version 611): the row layout
// is in sysrowsetcolumns (4) and syshobtcolumns (13), not sysrscols. The
// catalog and the rows walk must find the same columns and values there as
// in the same database written in the 2008 layout.

#include <gtest/gtest.h>

#include <set>

#include "common/WideText.h"
#include "rows/RowsDatabaseSupport.h"
#include "testing/SystemTableLayouts.h"

namespace {

using namespace rowstest;
namespace xt = synth::xtype;

constexpr std::uint16_t kSql2005 = 611;
constexpr std::uint16_t kSql2008 = 655;

struct TableCase {
  std::u16string name;
  bool clustered;
  std::vector<std::pair<std::u16string, std::u16string>> columns;  // name, type text
  std::vector<std::vector<std::u16string>> rows;                   // "\N" = NULL, "" = computed
};

// A heap and a clustered table: a computed column that is not stored in the
// middle, NULLs in fixed and variable columns.
const std::vector<TableCase>& cases() {
  static const std::vector<TableCase> k = {
      {u"Events",
       false,
       {{u"Id", u"int(4)"},
        {u"Flag", u"bit(1)"},
        {u"Label", u"nvarchar(40)"},
        {u"Twice", u"int(4)"},
        {u"Amount", u"money(8)"},
        {u"Note", u"varchar(30)"}},
       {{u"1", u"True", u"first", u"", u"12.5000", u"\\N"},
        {u"2", u"False", u"\\N", u"", u"\\N", u"second note"},
        {u"3", u"\\N", u"ünïcode", u"", u"-7.2500", u""}}},
      {u"Items",
       true,
       {{u"Code", u"char(4)"},
        {u"Price", u"decimal(5)"},
        {u"Total", u"int(4)"},
        {u"Qty", u"smallint(2)"},
        {u"Title", u"varchar(50)"}},
       {{u"A001", u"\\N", u"", u"3", u"lamp"},
        {u"B002", u"10.50", u"", u"\\N", u"\\N"},
        {u"C003", u"0.05", u"", u"12", u"chair with a long name"}}},
  };
  return k;
}

synth::DatabaseDescription description(std::uint16_t version) {
  synth::DatabaseDescription d;
  d.version = version;
  d.name = u"shape2005";
  synth::TableDescription events;
  events.name = u"Events";
  events.columns = {column(u"Id", xt::kInt, 0, false),   column(u"Flag", xt::kBit),
                    column(u"Label", xt::kNVarChar, 20), column(u"Twice", xt::kInt),
                    column(u"Amount", xt::kMoney),       column(u"Note", xt::kVarChar, 30)};
  events.columns[3].computedText = u"([Id]*(2))";
  synth::TableDescription items;
  items.name = u"Items";
  items.columns = {column(u"Code", xt::kChar, 4, false), column(u"Price", xt::kDecimal), column(u"Total", xt::kInt),
                   column(u"Qty", xt::kSmallInt), column(u"Title", xt::kVarChar, 50)};
  items.columns[1].precision = 9;
  items.columns[1].scale = 2;
  items.columns[1].scaleSet = true;
  items.columns[2].computedText = u"([Qty]*(10))";
  items.indexes = {{u"PK_Items", {u"Code"}, true, true, true, false}};
  for (synth::TableDescription* t : {&events, &items}) {
    for (const TableCase& c : cases()) {
      if (c.name != t->name) continue;
      for (const auto& texts : c.rows) {
        std::vector<synth::SqlValue> row;
        for (const std::u16string& x : texts) row.push_back(x == u"\\N" ? nul() : v(x));
        for (std::size_t i = 0; i < t->columns.size(); ++i)
          if (!t->columns[i].computedText.empty()) row[i] = nul();
        // Bits are given as 1 and 0.
        for (std::size_t i = 0; i < t->columns.size(); ++i)
          if (t->columns[i].type == xt::kBit && texts[i] != u"\\N") row[i] = v(texts[i] == u"True" ? u"1" : u"0");
        t->rows.push_back(row);
      }
    }
  }
  d.tables = {events, items};
  return d;
}

// Live data pages of a system object, from the page headers.
std::size_t pagesOfObject(const std::vector<std::uint8_t>& bytes, std::uint32_t objectId) {
  std::size_t n = 0;
  for (std::size_t at = 0; at + synth::kPageSize <= bytes.size(); at += synth::kPageSize) {
    const std::uint32_t obj =
        bytes[at + 24] | bytes[at + 25] << 8 | bytes[at + 26] << 16 | std::uint32_t(bytes[at + 27]) << 24;
    if (bytes[at + 1] == 1 && obj == objectId) ++n;
  }
  return n;
}

TEST(Sql2005DatabaseBuilderTest, LayoutFromObjectsFourAndThirteenReadsBackColumnsAndRows) {
  const std::vector<std::uint8_t> bytes = build(description(kSql2005));
  // The 2005 shape: no sysrscols pages, the layout tables and syshobts are there.
  EXPECT_EQ(pagesOfObject(bytes, synth::sysobj::kSysRsCols), 0u);
  EXPECT_GT(pagesOfObject(bytes, synth::sysobj::kSysRowsetColumns), 0u);
  EXPECT_GT(pagesOfObject(bytes, synth::sysobj::kSysHobtColumns), 0u);
  EXPECT_GT(pagesOfObject(bytes, synth::sysobj::kSysHobts), 0u);

  OpenedDatabase db;
  db.open(bytes);
  ASSERT_TRUE(db.catalog);
  Catalog& catalog = *db.catalog;
  EXPECT_FALSE(catalog.legacyLayout);
  EXPECT_TRUE(catalog.layoutFromHobtColumns);
  for (const TableCase& c : cases()) {
    const ObjectEntry object = catalog.findObject(c.name, u"U ");
    ASSERT_NE(object.objectId, -1) << wide::toUtf8(c.name);
    const std::vector<ColumnDefinition> defs = catalog.buildTableDefinition(object);
    ASSERT_EQ(defs.size(), c.columns.size()) << wide::toUtf8(c.name);
    for (std::size_t i = 0; i < defs.size(); ++i) {
      EXPECT_EQ(defs[i].name, c.columns[i].first);
      EXPECT_EQ(defs[i].typeText, c.columns[i].second) << wide::toUtf8(defs[i].name);
    }
    EXPECT_EQ(catalog.storedRowCount(object.objectId), static_cast<std::int64_t>(c.rows.size()));
    std::vector<MaterializedRow> rows = db.rowsOf(c.name);
    ASSERT_EQ(rows.size(), c.rows.size()) << wide::toUtf8(c.name);
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(texts(rows[i]), c.rows[i]) << wide::toUtf8(c.name) << " row " << i;
  }
}

TEST(Sql2005DatabaseBuilderTest, ReadsLikeTheSameDatabaseIn2008Layout) {
  OpenedDatabase older, newer;
  older.open(build(description(kSql2005)));
  newer.open(build(description(kSql2008)));
  ASSERT_TRUE(older.catalog && newer.catalog);
  EXPECT_FALSE(newer.catalog->layoutFromHobtColumns);
  for (const TableCase& c : cases()) {
    const std::vector<ColumnDefinition> a =
        older.catalog->buildTableDefinition(older.catalog->findObject(c.name, u"U "));
    const std::vector<ColumnDefinition> b =
        newer.catalog->buildTableDefinition(newer.catalog->findObject(c.name, u"U "));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].typeText, b[i].typeText) << wide::toUtf8(a[i].name);
      EXPECT_EQ(a[i].isNullable, b[i].isNullable) << wide::toUtf8(a[i].name);
      EXPECT_EQ(a[i].isPrimaryKey, b[i].isPrimaryKey) << wide::toUtf8(a[i].name);
    }
    std::vector<MaterializedRow> ra = older.rowsOf(c.name), rb = newer.rowsOf(c.name);
    ASSERT_EQ(ra.size(), rb.size());
    for (std::size_t i = 0; i < ra.size(); ++i) EXPECT_EQ(texts(ra[i]), texts(rb[i])) << wide::toUtf8(c.name) << i;
  }
}

// Bit columns share a byte; the second one's bit is given by
// syshobtcolumns.bitposleaf (1 here), which the catalog's 2005 join carries.
TEST(Sql2005DatabaseBuilderTest, EachBitColumnOfASharedByteReadsItsOwnBit) {
  synth::DatabaseDescription d;
  d.version = kSql2005;
  synth::TableDescription t;
  t.name = u"Flags";
  t.columns = {column(u"Id", xt::kInt, 0, false), column(u"A", xt::kBit), column(u"B", xt::kBit)};
  t.rows = {{v(u"1"), v(u"1"), v(u"0")}, {v(u"2"), v(u"0"), v(u"1")}, {v(u"3"), nul(), v(u"1")}};
  d.tables = {t};
  OpenedDatabase db;
  db.open(build(d));
  std::vector<MaterializedRow> rows = db.rowsOf(u"Flags");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(texts(rows[0]), (std::vector<std::u16string>{u"1", u"True", u"False"}));
  EXPECT_EQ(texts(rows[1]), (std::vector<std::u16string>{u"2", u"False", u"True"}));
  EXPECT_EQ(texts(rows[2]), (std::vector<std::u16string>{u"3", u"\\N", u"True"}));
}

}  // namespace
