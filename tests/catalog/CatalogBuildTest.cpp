// buildCatalog and buildTableDefinition over small synthetic data files of
// both catalog layouts.

#include <gtest/gtest.h>

#include "catalog/CatalogBuilder.h"
#include "catalog/SystemRecord.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "testing/FileBuilder.h"
#include "testing/RecordBuilder.h"

namespace {

using synth::PageBuilder;
using synth::RecordBuilder;

std::vector<std::uint8_t> objectRow(std::int32_t id, const char* type, const char16_t* name) {
  constexpr std::size_t kFixed = 40;
  RecordBuilder r;
  r.fixedU32(static_cast<std::uint32_t>(id)).fixedU32(1).fixedU8(0).fixedU32(0);
  r.fixedU8(static_cast<std::uint8_t>(type[0])).fixedU8(static_cast<std::uint8_t>(type[1]));
  r.fixedU32(0).fixedU8(1).fixedU32(0);
  r.fixedZeros(kFixed - r.fixedSize());
  r.columnCount(11);
  if (name) r.variableText(name);
  return r.build();
}

std::vector<std::uint8_t> columnRow(std::int32_t objectId, std::int32_t columnId, std::uint8_t typeId,
                                    std::int32_t status, const char16_t* name,
                                    std::vector<std::uint8_t> identity = {}) {
  RecordBuilder r;
  r.fixedU32(static_cast<std::uint32_t>(objectId)).fixedU16(0).fixedU32(static_cast<std::uint32_t>(columnId));
  r.fixedU8(typeId).fixedU32(typeId).fixedU16(4).fixedU8(10).fixedU8(0).fixedU32(0);
  r.fixedU32(static_cast<std::uint32_t>(status));
  r.fixedZeros(41 - r.fixedSize());
  r.columnCount(16);
  if (name) r.variableText(name);
  if (!identity.empty()) r.variable(identity);
  return r.build();
}

struct Built {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;

  void open(const synth::FileBuilder& fb) {
    file = openDatabaseFile(std::make_unique<MemoryByteSource>(fb.bytes()), u"/tmp/synthetic.mdf", ui, app, 0);
    ASSERT_TRUE(file && file->opened);
    catalog = buildCatalog(*file, app, ui);
  }
};

constexpr std::uint64_t kTableUnit = 0x0100000000120000;  // header object id 0x12, index id 256
constexpr std::int64_t kTableRowset = 0x0100000000AA0000;

TEST(CatalogBuildTest, LaterLayoutObjectsColumnsPagesAndRepairNames) {
  synth::FileBuilder fb;
  PageBuilder objects(synth::pagetype::kData, 20);
  objects.setObjectId(34, 1);
  objects.addRecord(objectRow(300, "V ", u"T"));
  objects.addRecord(objectRow(245, "U ", u"T"));
  objects.addRecord(objectRow(246, "U ", nullptr));
  objects.addRecord(objectRow(247, "U ", nullptr));
  // A row of 19 fixed bytes is too short for an objects row.
  objects.addRecord(RecordBuilder().fixedU32(248).fixedZeros(15).columnCount(11).variableText(u"x").build());
  fb.addPage(objects);

  PageBuilder columns(synth::pagetype::kData, 21);
  columns.setObjectId(41, 1);
  columns.addRecord(columnRow(245, 2, 56, 0, u"b"));
  // identity [current 7][increment 2][seed 1000][flag]
  columns.addRecord(columnRow(245, 1, 56, 5, u"a", {7, 0, 0, 0, 2, 0, 0, 0, 0xE8, 3, 0, 0, 0}));
  columns.addRecord(columnRow(245, 3, 56, 0, u""));
  fb.addPage(columns);

  PageBuilder rowsets(synth::pagetype::kData, 22);
  rowsets.setObjectId(5, 0);
  rowsets.addRecord(RecordBuilder()
                        .fixedU64(kTableRowset)
                        .fixedU8(1)
                        .fixedU32(245)
                        .fixedU32(0)
                        .fixedU32(1)
                        .fixedU32(0)
                        .fixedU16(1)
                        .fixedU64(3)
                        .fixedZeros(18)
                        .columnCount(18)
                        .build());
  fb.addPage(rowsets);

  PageBuilder units(synth::pagetype::kData, 23);
  units.setObjectId(7, 0);
  units.addRecord(RecordBuilder()
                      .fixedU64(kTableUnit)
                      .fixedU8(1)
                      .fixedU64(kTableRowset)
                      .fixedU32(0)
                      .fixedU16(1)
                      .fixedAddress({30, 1})
                      .fixedAddress({30, 1})
                      .fixedAddress({31, 1})
                      .fixedZeros(24)
                      .columnCount(11)
                      .build());
  fb.addPage(units);

  PageBuilder data(synth::pagetype::kData, 30);
  data.setAllocationUnit(kTableUnit);
  fb.addPage(data);
  // A system table's page with the same header object id but index id 1.
  PageBuilder foreign(synth::pagetype::kData, 32);
  foreign.setObjectId(0x12, 1);
  fb.addPage(foreign);
  fb.setMinimumPageCount(40);

  Built b;
  b.open(fb);
  EXPECT_EQ(b.app.LegacyLayout, 0);
  ASSERT_EQ(b.catalog->objects.size(), 4u);
  EXPECT_EQ(b.catalog->objects[2].name, u"Repairname0");
  EXPECT_EQ(b.catalog->objects[3].name, u"Repairname1");

  // The view named like the table comes first and matches a table request.
  EXPECT_EQ(b.catalog->findObject(u"T", u"U ").objectId, 300);

  ObjectEntry table = *b.catalog->objectById(245);
  auto cols = b.catalog->buildTableDefinition(table);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].name, u"a");
  EXPECT_EQ(cols[0].identityText, u"identity(1000,2)");
  EXPECT_EQ(cols[0].isNullable, 0);
  EXPECT_EQ(cols[1].name, u"b");
  EXPECT_EQ(cols[1].isNullable, 1);
  EXPECT_EQ(cols[2].name, u"RepairColumn0");
  EXPECT_EQ(b.catalog->storedRowCount(245), 3);
  // Only the unit's own page: page 32 shares the object id, not the index id.
  ASSERT_EQ(b.catalog->current.tablePages.size(), 1u);
  EXPECT_EQ(b.catalog->current.tablePages[0].pageNumber, 30);
  EXPECT_EQ(b.catalog->current.chosenAllocUnit.firstIamPage.pageNumber, 31);
}

TEST(CatalogBuildTest, UnitWithoutPageReferencesIsAnEmptyTable) {
  synth::FileBuilder fb;
  PageBuilder objects(synth::pagetype::kData, 20);
  objects.setObjectId(34, 1);
  objects.addRecord(objectRow(245, "U ", u"Empty"));
  fb.addPage(objects);
  PageBuilder rowsets(synth::pagetype::kData, 22);
  rowsets.setObjectId(5, 0);
  rowsets.addRecord(RecordBuilder()
                        .fixedU64(kTableRowset)
                        .fixedU8(1)
                        .fixedU32(245)
                        .fixedU32(0)
                        .fixedU32(1)
                        .fixedU32(0)
                        .fixedU16(1)
                        .fixedU64(0)
                        .fixedZeros(18)
                        .columnCount(18)
                        .build());
  fb.addPage(rowsets);
  PageBuilder units(synth::pagetype::kData, 23);
  units.setObjectId(7, 0);
  units.addRecord(RecordBuilder()
                      .fixedU64(kTableUnit)
                      .fixedU8(1)
                      .fixedU64(kTableRowset)
                      .fixedU32(0)
                      .fixedU16(1)
                      .fixedZeros(18)
                      .fixedZeros(24)
                      .columnCount(11)
                      .build());
  fb.addPage(units);
  // A stale page still filed under the unit's key.
  PageBuilder stale(synth::pagetype::kData, 30);
  stale.setAllocationUnit(kTableUnit);
  fb.addPage(stale);
  fb.setMinimumPageCount(40);

  Built b;
  b.open(fb);
  b.catalog->buildTableDefinition(u"Empty", u"U ");
  EXPECT_EQ(b.catalog->current.object.objectId, 245);
  EXPECT_TRUE(b.catalog->current.tablePages.empty());
}

TEST(CatalogBuildTest, LostObjectsTableGivesLegacyLayoutAndTablesFromColumns) {
  synth::FileBuilder fb;
  PageBuilder columns(synth::pagetype::kData, 21);
  columns.setObjectId(3, 0);
  // syscolumns: id, xtype, typestat, xusertype, length, prec, scale, colid, xoffset...
  columns.addRecord(RecordBuilder()
                        .fixedU32(117)
                        .fixedU8(56)
                        .fixedU8(1)
                        .fixedU16(56)
                        .fixedU16(4)
                        .fixedU8(10)
                        .fixedU8(0)
                        .fixedU16(1)
                        .fixedU16(4)
                        .fixedZeros(42 - 16)
                        .columnCount(21)
                        .variableText(u"id")
                        .build());
  fb.addPage(columns);
  fb.setMinimumPageCount(40);

  Built b;
  b.open(fb);
  EXPECT_EQ(b.app.LegacyLayout, 1);
  ASSERT_EQ(b.catalog->objects.size(), 1u);
  EXPECT_EQ(b.catalog->objects[0].name, u"117");
  EXPECT_EQ(b.catalog->objects[0].typeCode, u"U ");
  auto cols = b.catalog->buildTableDefinition(u"117", u"U ");
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0].name, u"id");
  EXPECT_EQ(cols[0].isNullable, 0);
  EXPECT_EQ(cols[0].legacyOffset, 4);
  EXPECT_EQ(cols[0].nullBit, 1);
}

TEST(SystemRecordTest, GhostsCompressedAndCutRecordsYieldNothing) {
  auto page = PageBuilder(synth::pagetype::kData, 5).build();
  auto place = [&](const std::vector<std::uint8_t>& rec) {
    std::fill(page.begin() + 96, page.end(), 0);
    std::copy(rec.begin(), rec.end(), page.begin() + 96);
    return parseSystemRecord(ByteView(page.data(), page.size()), 96);
  };
  auto good = RecordBuilder().fixedU32(42).columnCount(2).variableText(u"nm").build();
  auto r = place(good);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->fixedView().u32Or(0), 42u);
  EXPECT_EQ(r->varText(0), u"nm");
  EXPECT_FALSE(place(RecordBuilder().kind(synth::RecordKind::kGhostData).fixedU32(1).columnCount(1).build()));
  auto compressed = good;
  compressed[0] |= 1;
  EXPECT_FALSE(place(compressed));
  // A record whose fixed length runs past the page end.
  EXPECT_FALSE(parseSystemRecord(ByteView(page.data(), page.size()), 8190));
}

}  // namespace
