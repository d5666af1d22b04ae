// FixedVar records: header, fixed data, null bitmap, variable columns,
// sparse vectors, ghosts and the slot-array bounds.

#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "engine/CPrimaryRecord.h"
#include "testing/RecordBuilder.h"

namespace {

using namespace recordtest;

Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

TEST(RecordFixedVarTest, SplitsFixedDataNullBitmapAndVariableColumns) {
  const Bytes overflowPointer =
      synth::inRowRoot(synth::kRootRowOverflow, std::vector<synth::RootLink>{{5000, {300, 1}, 0}});
  const Bytes record = synth::RecordBuilder()
                           .fixedU32(7)
                           .fixedU16(9)
                           .columnCount(4)
                           .nullColumn(2)
                           .variable(text("abc"))
                           .variable(overflowPointer, true)
                           .build();
  auto page = load(pageWith({record}));
  ASSERT_EQ(page->records.size(), 1u);
  const CRecord& r = *page->records[0];
  EXPECT_FALSE(r.isBad);
  EXPECT_FALSE(r.isCdFormat);
  EXPECT_EQ(r.recordType, RecordType::Primary);
  ASSERT_TRUE(r.fixedData.has_value());
  EXPECT_EQ(*r.fixedData, (Bytes{7, 0, 0, 0, 9, 0}));
  EXPECT_EQ(r.fixedLength, 6);
  EXPECT_EQ(r.columnCount, 4);
  ASSERT_TRUE(r.nullBitmap.has_value());
  EXPECT_EQ(*r.nullBitmap, (Bytes{0x04}));
  ASSERT_EQ(r.varColumns.size(), 2u);
  EXPECT_EQ(r.varColumns[0].data, text("abc"));
  EXPECT_EQ(r.varColumns[0].isComplex, 0);
  EXPECT_EQ(r.varColumns[1].data, overflowPointer);
  EXPECT_EQ(r.varColumns[1].isComplex, 1);
  EXPECT_EQ(r.recordLength, int(record.size()));
  EXPECT_EQ(r.rawRecord, record);
  EXPECT_EQ(r.page, page.get());
}

struct EdgeCase {
  const char* name;
  Bytes record;
  int columnCount;
  bool hasBitmap;
  int recordLength;
  std::vector<std::optional<Bytes>> entries;  // data of each variable entry
  std::vector<int> complex;
};

TEST(RecordFixedVarTest, BoundsOfCountsAndOffsets) {
  Bytes count1023 = {0x10, 0x00, 0x04, 0x00, 0xFF, 0x03};
  count1023.resize(6 + 128, 0);
  const std::vector<EdgeCase> cases = {
      {"fixed offset 4: no fixed data, count at 4", {0x10, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00}, 2, true, 7, {}, {}},
      {"column count 1024 is rejected", {0x10, 0x00, 0x04, 0x00, 0x00, 0x04, 0x00}, 1024, false, 0, {}, {}},
      {"column count 1023 is read", count1023, 1023, true, 6 + 128, {}, {}},
      {"more variable columns than columns",
       {0x30, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x10, 0x00},
       2,
       true,
       0,
       {},
       {}},
      {"end before start: empty entry, next starts there",
       {0x30, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x0B, 0x00, 0x10, 0x00, 'A', 'B', 'C'},
       2,
       true,
       16,
       {std::nullopt, text("ABC")},
       {0, 0}},
      {"top bit marks a complex column",
       {0x30, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x0E, 0x80, 'x', 'y', 'z'},
       1,
       true,
       14,
       {text("xyz")},
       {1}},
      {"end past the room: no data",
       {0x30, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0xFF, 0x7F},
       1,
       true,
       11,
       {std::nullopt},
       {0}},
  };
  for (const auto& c : cases) {
    auto page = load(pageWith({c.record}));
    ASSERT_EQ(page->records.size(), 1u) << c.name;
    const CRecord& r = *page->records[0];
    EXPECT_FALSE(r.isBad) << c.name;
    EXPECT_EQ(r.columnCount, c.columnCount) << c.name;
    EXPECT_EQ(r.nullBitmap.has_value(), c.hasBitmap) << c.name;
    EXPECT_EQ(r.recordLength, c.recordLength) << c.name;
    ASSERT_EQ(r.varColumns.size(), c.entries.size()) << c.name;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(r.varColumns[i].data, c.entries[i]) << c.name << " entry " << i;
      EXPECT_EQ(r.varColumns[i].isComplex, c.complex[i]) << c.name << " entry " << i;
    }
  }
}

TEST(RecordFixedVarTest, RecordWithFewerColumnsThanTheTableKeepsItsOwnCount) {
  // Written before ALTER TABLE ADD: two columns stored, the table has more.
  const Bytes record = synth::RecordBuilder().fixedU32(1).fixedU32(2).columnCount(2).build();
  auto page = load(pageWith({record}));
  const CRecord& r = *page->records[0];
  EXPECT_EQ(r.columnCount, 2);
  EXPECT_EQ(r.nullBitmap, (Bytes{0}));
  EXPECT_TRUE(r.varColumns.empty());
}

TEST(RecordFixedVarTest, GhostsOnlyWithDeletedRecordsShownAndOtherTypesNever) {
  struct TypeCase {
    synth::RecordKind kind;
    bool parsedWhenHidden;
    bool parsedWhenShown;
  };
  const std::vector<TypeCase> cases = {
      {synth::RecordKind::kPrimary, true, true},        {synth::RecordKind::kForwarded, true, true},
      {synth::RecordKind::kGhostData, false, true},     {synth::RecordKind::kIndex, false, false},
      {synth::RecordKind::kBlobFragment, false, false}, {synth::RecordKind::kGhostIndex, false, false},
      {synth::RecordKind::kGhostVersion, false, false},
  };
  for (const auto& c : cases) {
    const Bytes record = synth::RecordBuilder().kind(c.kind).fixedU32(5).columnCount(1).build();
    // A second, live record keeps the page from counting as all ghosts.
    const Bytes live = synth::RecordBuilder().fixedU32(6).columnCount(1).build();
    for (bool shown : {false, true}) {
      RecordReadOptions o;
      o.showDeletedRecords = shown;
      auto page = load(pageWith({record, live}), o);
      ASSERT_EQ(page->records.size(), 2u);
      ASSERT_NE(page->records[0], nullptr);
      const bool parsed = !page->records[0]->isBad;
      EXPECT_EQ(parsed, shown ? c.parsedWhenShown : c.parsedWhenHidden)
          << "kind " << int(c.kind) << (shown ? " shown" : " hidden");
      if (c.kind == synth::RecordKind::kGhostData && shown) {
        EXPECT_TRUE(page->records[0]->isGhostLike);
      }
    }
  }
}

TEST(RecordFixedVarTest, SlotCountBounds) {
  for (std::uint16_t count : {std::uint16_t(3999), std::uint16_t(4000)}) {
    synth::PageBuilder p(synth::pagetype::kData, 100);
    p.addRecord(synth::RecordBuilder().fixedU32(1).columnCount(1).build());
    p.overrideSlotCount(count);
    auto page = load(p.build());
    if (count == 3999) {
      ASSERT_EQ(page->records.size(), 3999u);
      ASSERT_NE(page->records[0], nullptr);
      EXPECT_FALSE(page->records[0]->isBad);
    } else {
      EXPECT_TRUE(page->records.empty());
    }
  }
}

TEST(RecordFixedVarTest, DamagedHeaderValuesSkipThePage) {
  synth::PageBuilder p(synth::pagetype::kData, 100);
  p.addRecord(synth::RecordBuilder().fixedU32(1).columnCount(1).build());
  p.header().ghostRecordCount = 0x8000;  // negative when read signed
  EXPECT_TRUE(load(p.build())->records.empty());
}

TEST(RecordFixedVarTest, SparseVectorOfAComplexColumn) {
  const std::vector<synth::SparseValue> values = {{3, {1, 0, 0, 0}}, {7, {'h', 'i'}}};
  const Bytes vector = synth::sparseVector(values);
  const Bytes record = synth::RecordBuilder().fixedU32(1).columnCount(3).variable(vector, true).build();
  auto page = load(pageWith({record}));
  const CRecord& r = *page->records[0];
  ASSERT_TRUE(r.sparseColumns.has_value());
  ASSERT_EQ(r.sparseColumns->size(), 2u);
  EXPECT_EQ((*r.sparseColumns)[0].columnId, 3);
  EXPECT_EQ((*r.sparseColumns)[0].data, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ((*r.sparseColumns)[1].columnId, 7);
  EXPECT_EQ((*r.sparseColumns)[1].data, (Bytes{'h', 'i'}));
}

TEST(RecordFixedVarTest, SparseVectorWithDamagedEndsKeepsEntriesWithoutData) {
  // Count 2, ids 3 and 7, ends 14 and 200 (past the vector), then 2 bytes.
  const Bytes vector = {5, 0, 2, 0, 3, 0, 7, 0, 14, 0, 200, 0, 'o', 'k'};
  const Bytes record = synth::RecordBuilder().fixedU32(1).columnCount(3).variable(vector, true).build();
  auto page = load(pageWith({record}));
  const auto& sparse = page->records[0]->sparseColumns;
  ASSERT_TRUE(sparse.has_value());
  ASSERT_EQ(sparse->size(), 2u);
  EXPECT_EQ((*sparse)[0].data, (Bytes{'o', 'k'}));
  EXPECT_FALSE((*sparse)[1].data.has_value());
}

}  // namespace
