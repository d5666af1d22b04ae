// Tables whose catalog rows are damaged: nothing comes out silently empty.
// A rowset row whose id no unit names is checked against the table's index
// row; a table whose allocation units are lost is read from the pages the
// sweep found for it; a table whose columns are lost shows each record as
// its bytes. Each fallback is reported.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RowsDatabaseSupport.h"
#include "catalog/SystemRecord.h"
#include "engine/DamageReport.h"

namespace {

using namespace rowstest;
using synth::xtype::kInt;
using synth::xtype::kNVarChar;
using synth::xtype::kVarChar;

constexpr std::size_t kPage = 8192;
constexpr std::int32_t kRowsets = 5;   // sysrowsets
constexpr std::int32_t kColumns = 41;  // syscolpars

synth::DatabaseDescription shop() {
  synth::DatabaseDescription d;
  synth::TableDescription items;
  items.name = u"Items";
  items.columns = {column(u"Id", kInt, 0, false), column(u"Name", kNVarChar, 300), column(u"Code", kVarChar, 10)};
  items.indexes = {{u"PK_Items", {u"Id"}, true, true, true, false}};
  for (int i = 1; i <= 90; ++i) {
    const std::string id = std::to_string(i);
    items.rows.push_back({v(std::u16string(id.begin(), id.end())), v(std::u16string(200, u'n')),
                          i % 3 ? v(u"C" + std::u16string(id.begin(), id.end())) : nul()});
  }
  synth::TableDescription log;
  log.name = u"Log";
  log.columns = {column(u"At", kInt, 0, false), column(u"Text", kVarChar, 40)};
  for (int i = 1; i <= 30; ++i) {
    const std::string at = std::to_string(i * 7);
    log.rows.push_back({v(std::u16string(at.begin(), at.end())), v(u"entry")});
  }
  d.tables = {items, log};
  return d;
}

struct TableRows {
  std::multiset<std::vector<std::u16string>> rows;
  std::vector<MaterializedRow> raw;
  DamageReport report;
  TableDefinition definition;
};

TableRows rowsOf(std::vector<std::uint8_t> bytes, const std::u16string& table, int mode) {
  TableRows out;
  OpenedDatabase db;
  db.app.recoveryMode = mode;
  db.open(std::move(bytes));
  db.catalog->buildTableDefinition(db.catalog->findObject(table, u"U "));
  out.definition = db.catalog->current;
  TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app, nullptr, RowPurpose::TableRows, &out.report);
  walk.run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
    for (MaterializedRow& r : rows) {
      out.rows.insert(texts(r));
      out.raw.push_back(std::move(r));
    }
  });
  return out;
}

std::vector<DamageKind> kindsOf(const DamageReport& report) {
  std::vector<DamageKind> kinds;
  for (const DamageEntry& e : report.entries()) kinds.push_back(e.kind);
  return kinds;
}

// Where a system-table row lies in the file: its page and record offset.
struct RowPlace {
  std::size_t pageStart = 0;
  std::size_t offset = 0;
};

RowPlace rowsetRowOf(const std::vector<std::uint8_t>& bytes, const std::u16string& table) {
  OpenedDatabase db;
  db.open(bytes);
  const std::int32_t id = db.catalog->findObject(table, u"U ").objectId;
  for (const SystemRecord& row : readSystemTable(*db.file, kRowsets, db.app.stopRequested)) {
    if (row.fixedView().i32(9).value_or(0) != id) continue;
    const std::size_t start = static_cast<std::size_t>(row.page.pageNumber) * kPage;
    const std::size_t slotAt = start + kPage - 2 - 2 * row.slot;
    return {start, static_cast<std::size_t>(bytes[slotAt] | (bytes[slotAt + 1] << 8))};
  }
  ADD_FAILURE() << "no rowset row";
  return {};
}

TEST(CatalogFallbackRows, ARowsetIdNoUnitNamesIsTakenFromTheIndexRow) {
  const std::vector<std::uint8_t> sound = build(shop());
  for (const std::u16string table : {u"Items", u"Log"}) {
    const TableRows expected = rowsOf(sound, table, kStandardRecovery);
    ASSERT_FALSE(expected.rows.empty());
    const RowPlace row = rowsetRowOf(sound, table);
    for (std::size_t byte : {0u, 2u, 5u}) {
      SCOPED_TRACE(std::string(table.begin(), table.end()) + " rowset id byte " + std::to_string(byte));
      std::vector<std::uint8_t> bytes = sound;
      bytes[row.pageStart + row.offset + 4 + byte] ^= 0x10;  // fixed data starts 4 bytes in
      for (int mode : {kStandardRecovery, kAdvancedRecovery}) {
        const TableRows got = rowsOf(bytes, table, mode);
        EXPECT_EQ(got.rows, expected.rows) << "mode " << mode;
        EXPECT_EQ(kindsOf(got.report), std::vector<DamageKind>{DamageKind::CatalogRowsDisagree}) << got.report.toTsv();
      }
    }
  }
}

TEST(CatalogFallbackRows, LostColumnsShowEveryRecordAsItsBytes) {
  const std::vector<std::uint8_t> sound = build(shop());
  OpenedDatabase base;
  base.open(sound);
  std::vector<std::uint8_t> bytes = sound;
  for (const PageRef& ref : base.file->systemPages.at(kColumns))
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(ref.pageNumber * kPage), kPage, 0);

  for (const std::u16string table : {u"Items", u"Log"}) {
    SCOPED_TRACE(std::string(table.begin(), table.end()));
    const TableRows expected = rowsOf(sound, table, kStandardRecovery);
    const TableRows got = rowsOf(bytes, table, kStandardRecovery);
    EXPECT_TRUE(got.definition.columnsLost);
    ASSERT_EQ(got.raw.size(), expected.raw.size()) << "one row per record";
    for (const MaterializedRow& r : got.raw) {
      ASSERT_EQ(r.columns.size(), 1u);
      EXPECT_EQ(r.columns[0].column().name, u"RawRecord");
      // The value is the record's bytes where its slot points.
      const std::size_t start = static_cast<std::size_t>(r.page.pageNumber) * kPage;
      const std::size_t slotAt = start + kPage - 2 - 2 * static_cast<std::size_t>(r.slot);
      const std::size_t offset = bytes[slotAt] | (bytes[slotAt + 1] << 8);
      const std::u16string& hex = r.columns[0].valueText;
      ASSERT_GT(hex.size(), 10u);
      ASSERT_EQ(hex.substr(0, 2), u"0x");
      for (std::size_t k = 0; k + 2 < hex.size() && k < 40; k += 2) {
        const int value = std::stoi(std::string(hex.begin() + 2 + k, hex.begin() + 4 + k), nullptr, 16);
        EXPECT_EQ(value, bytes[start + offset + k / 2]) << "byte " << k / 2;
      }
    }
    EXPECT_EQ(kindsOf(got.report), std::vector<DamageKind>{DamageKind::ColumnsUnknown}) << got.report.toTsv();
  }
}

TEST(CatalogFallbackRows, LostAllocationUnitsAreReported) {
  const std::vector<std::uint8_t> sound = build(shop());
  OpenedDatabase base;
  base.open(sound);
  std::vector<std::uint8_t> bytes = sound;
  for (const PageRef& ref : base.file->systemPages.at(7))
    if (ref.type == 1) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(ref.pageNumber * kPage), kPage, 0);
  for (const std::u16string table : {u"Items", u"Log"}) {
    SCOPED_TRACE(std::string(table.begin(), table.end()));
    const TableRows got = rowsOf(bytes, table, kStandardRecovery);
    EXPECT_TRUE(got.definition.pagesFromSweep);
    // This writer mints a table's in-row unit apart from its rowset, so no
    // page the sweep found names the table: nothing to read, but said so.
    EXPECT_EQ(kindsOf(got.report), std::vector<DamageKind>{DamageKind::PagesFromSweep}) << got.report.toTsv();
  }
}

}  // namespace
