// CD records (row compression): header, codes, short and long regions,
// cluster bytes, and expansion to the ordinary storage form per type.

#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "engine/CdExpander.h"
#include "engine/CdValueRestore.h"
#include "testing/CdRecordBuilder.h"
#include "testing/RecordBuilder.h"

namespace {

using namespace recordtest;
using namespace tc;

Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

std::vector<CdColumn> exampleColumns() {
  return {cdColumnFor(kInt), cdColumnFor(kInt), cdColumnFor(kVarChar, 10), cdColumnFor(kInt), cdColumnFor(kBit)};
}

const CRecord& onlyRecord(const std::unique_ptr<PrimaryRecordPage>& page) {
  EXPECT_EQ(page->records.size(), 1u);
  return *page->records.at(0);
}

TEST(CdRecordTest, ShortValuesNullAndBitOne) {
  // c1 int = 1, c2 int = -1, c3 varchar(10) = 'abc', c4 int = NULL, c5 bit = 1.
  const Bytes record = {0x01, 0x05, 0x22, 0x04, 0x1B, 0x81, 0x7F, 0x61, 0x62, 0x63};
  const auto columns = exampleColumns();
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(pageWith({record}), o);
  const CRecord& r = onlyRecord(page);
  ASSERT_FALSE(r.isBad);
  EXPECT_TRUE(r.isCdFormat);
  EXPECT_EQ(r.recordType, RecordType::Primary);
  EXPECT_FALSE(r.nullBitmap.has_value());
  EXPECT_EQ(r.columnCount, 5);
  EXPECT_EQ(r.cdCodes, (Bytes{2, 2, 4, 0, 11}));
  EXPECT_EQ(r.recordLength, 10);
  ASSERT_TRUE(r.cdExpanded);
  ASSERT_EQ(r.cdValues.size(), 5u);
  EXPECT_EQ(r.cdValues[0].bytes, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(r.cdValues[1].bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(r.cdValues[2].bytes, text("abc"));
  EXPECT_EQ(r.cdValues[3].state, CdValue::State::Null);
  EXPECT_EQ(r.cdValues[4].bytes, (Bytes{1}));
  EXPECT_EQ(r.cdNullFlags, (Bytes{0, 0, 0, 1, 0}));
  // Fixed-size columns back to back (NULL as zeros), bits packed.
  EXPECT_EQ(r.fixedData, (Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1}));
  ASSERT_EQ(r.varColumns.size(), 1u);
  EXPECT_EQ(r.varColumns[0].data, text("abc"));
}

TEST(CdRecordTest, LongRegionValue) {
  const Bytes record = {0x21, 0x05, 0x22, 0x0A, 0x1B, 0x81, 0x7F, 0x01, 0x01, 0x00, 0x0B, 0x00,
                        'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k'};
  const auto columns = exampleColumns();
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(pageWith({record}), o);
  const CRecord& r = onlyRecord(page);
  ASSERT_FALSE(r.isBad);
  EXPECT_EQ(r.longColumnCount, 1);
  ASSERT_EQ(r.longData.size(), 1u);
  EXPECT_EQ(r.longData[0].endOffset, 11);
  EXPECT_EQ(r.recordLength, int(record.size()));
  EXPECT_EQ(r.cdValues[2].bytes, text("abcdefghijk"));
  EXPECT_TRUE(r.cdValues[2].isLong);
  EXPECT_EQ(r.cdValues[4].bytes, (Bytes{1}));
}

TEST(CdRecordTest, HeaderBitsAreTheCdLayout) {
  struct Case {
    std::uint8_t header;
    bool showDeleted;
    bool bad;
    RecordType type;
    bool versioned;
  };
  const std::vector<Case> cases = {
      {0x01, false, false, RecordType::Primary, false},
      {0x03, false, false, RecordType::Primary, true},  // versioning tag: still a primary row
      {0x0D, false, true, RecordType::GhostData, false},
      {0x0D, true, false, RecordType::GhostData, false},
      {0x11, false, false, RecordType::Forwarded, false},
      {0x19, true, true, RecordType::Index, false},
  };
  for (const auto& c : cases) {
    Bytes record = {c.header, 0x01, 0x12, 0x85};
    if (c.versioned) record.insert(record.end(), 14, 0xAB);
    const std::vector<CdColumn> columns = {cdColumnFor(kInt)};
    RecordReadOptions o;
    o.showDeletedRecords = c.showDeleted;
    o.columns = &columns;
    auto page = load(pageWith({record, {0x01, 0x01, 0x12, 0x81}}), o);
    const CRecord& r = *page->records.at(0);
    EXPECT_EQ(r.isBad, c.bad) << int(c.header);
    EXPECT_EQ(r.recordType, c.type) << int(c.header);
    if (!c.bad) {
      EXPECT_EQ(r.hasVersionInfo, c.versioned) << int(c.header);
      EXPECT_EQ(r.recordLength, int(record.size())) << int(c.header);
      ASSERT_EQ(r.cdValues.size(), 1u) << int(c.header);
      EXPECT_EQ(r.cdValues[0].bytes, (Bytes{5, 0, 0, 0})) << int(c.header);
    }
  }
}

TEST(CdRecordTest, ColumnCountLimitsAndUnknownCodes) {
  auto countRecord = [](int n) {
    Bytes r = {0x01, std::uint8_t(0x80 | (n >> 8)), std::uint8_t(n & 0xFF)};
    r.insert(r.end(), std::size_t((n + 1) / 2), 0x11);  // every column code 1
    return r;
  };
  auto page = load(pageWith({countRecord(1024), countRecord(1025), {0x01, 0x02, 0xD1}, {0x01, 0x00}}));
  ASSERT_EQ(page->records.size(), 4u);
  EXPECT_FALSE(page->records[0]->isBad);
  EXPECT_EQ(page->records[0]->columnCount, 1024);
  EXPECT_TRUE(page->records[1]->isBad) << "1025 columns";
  EXPECT_TRUE(page->records[2]->isBad) << "code 13 is never written";
  EXPECT_TRUE(page->records[3]->isBad) << "no columns";
}

TEST(CdRecordTest, WideRowsSkipClusterBytes) {
  // 40 int columns 1..40 (short), and column 35 a long varchar: one short
  // cluster byte after the CD array, one long cluster byte after the offsets.
  synth::CdRecordBuilder b;
  std::vector<CdColumn> columns;
  for (int i = 0; i < 40; ++i) {
    if (i == 34) {
      b.value(text("a long value"));
      columns.push_back(cdColumnFor(kVarChar, 50));
    } else {
      b.value(synth::cdvalue::integer(i + 1));
      columns.push_back(cdColumnFor(kInt));
    }
  }
  const Bytes record = b.build();
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(pageWith({record}), o);
  const CRecord& r = onlyRecord(page);
  ASSERT_FALSE(r.isBad);
  EXPECT_EQ(r.recordLength, int(record.size()));
  ASSERT_EQ(r.cdValues.size(), 40u);
  EXPECT_EQ(r.cdValues[0].bytes, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(r.cdValues[33].bytes, (Bytes{34, 0, 0, 0}));
  EXPECT_EQ(r.cdValues[34].bytes, text("a long value"));
  EXPECT_EQ(r.cdValues[39].bytes, (Bytes{40, 0, 0, 0}));
}

TEST(CdRecordTest, LongEntryBelongsToItsCountOfLongColumnsNotToBitColumns) {
  // varchar (long), bit = 1 (code 11), varchar (long): the second long
  // column takes entry 1 whatever bit columns lie between.
  synth::CdRecordBuilder b;
  b.value(text("first value!"), true).bitOne().value(text("second value"), true);
  const std::vector<CdColumn> columns = {cdColumnFor(kVarChar, 20), cdColumnFor(kBit), cdColumnFor(kVarChar, 20)};
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(pageWith({b.build()}), o);
  const CRecord& r = onlyRecord(page);
  ASSERT_EQ(r.cdValues.size(), 3u);
  EXPECT_EQ(r.cdValues[0].bytes, text("first value!"));
  EXPECT_EQ(r.cdValues[1].bytes, (Bytes{1}));
  EXPECT_EQ(r.cdValues[2].bytes, text("second value"));
  ASSERT_EQ(r.varColumns.size(), 2u);
  EXPECT_EQ(r.varColumns[1].data, text("second value"));
}

TEST(CdRecordTest, ComplexLongEntryIsKeptAsStored) {
  const Bytes pointer = synth::inRowRoot(4, std::vector<synth::RootLink>{{9000, {400, 1}, 0}});
  synth::CdRecordBuilder b;
  b.complexValue(pointer);
  const std::vector<CdColumn> columns = {cdColumnFor(kNVarChar, -1)};
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(pageWith({b.build()}), o);
  const CRecord& r = onlyRecord(page);
  ASSERT_EQ(r.cdValues.size(), 1u);
  EXPECT_TRUE(r.cdValues[0].isComplex);
  EXPECT_EQ(r.cdValues[0].bytes, pointer);
  ASSERT_EQ(r.varColumns.size(), 1u);
  EXPECT_EQ(r.varColumns[0].isComplex, 1);
}

TEST(CdRecordTest, CompressedIntegersAreBiasedNotSignCleared) {
  struct Case {
    Bytes stored;
    std::int64_t value;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{0x81}, 1},
      {{0x7F}, -1},
      {{0x00}, -128},
      {{0xFF}, 127},
      {{0x81, 0x2C}, 300},
      {{0x7E, 0xD4}, -300},
      {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, INT64_MIN},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, INT64_MAX},
  };
  for (const auto& c : cases) {
    auto v = cdrestore::compressedInteger(ByteView(c.stored));
    ASSERT_TRUE(v.has_value()) << hex(c.stored);
    EXPECT_EQ(*v, c.value) << hex(c.stored);
  }
  const Bytes nine(9, 0x80);
  EXPECT_FALSE(cdrestore::compressedInteger(ByteView(nine)).has_value());
}

TEST(CdRecordTest, EachTypeIsRestoredToItsOrdinaryStorage) {
  struct Case {
    const char* name;
    CdColumn column;
    Bytes stored;
    std::optional<Bytes> restored;
  };
  const std::vector<Case> cases = {
      {"smallint -300", cdColumnFor(kSmallInt), {0x7E, 0xD4}, Bytes{0xD4, 0xFE}},
      {"bigint -1 sign-extended", cdColumnFor(kBigInt), {0x7F}, Bytes(8, 0xFF)},
      {"money 1.0000", cdColumnFor(kMoney), {0xA7, 0x10}, Bytes{0x10, 0x27, 0, 0, 0, 0, 0, 0}},
      {"int out of its range", cdColumnFor(kInt), {0x00, 0, 0, 0, 0}, std::nullopt},
      {"smallint out of range", cdColumnFor(kSmallInt), {0x80, 0x80, 0x00}, std::nullopt},
      {"datetime 1900-01-02", cdColumnFor(kDateTime), {0x81, 0, 0, 0, 0}, Bytes{0, 0, 0, 0, 1, 0, 0, 0}},
      {"datetime zero", cdColumnFor(kDateTime), {}, Bytes(8, 0)},
      {"tinyint", cdColumnFor(kTinyInt), {0xC8}, Bytes{0xC8}},
      {"float 1.0 padded on the left", cdColumnFor(kFloat), {0xF0, 0x3F}, Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"real", cdColumnFor(kReal), {0x80, 0x3F}, Bytes{0, 0, 0x80, 0x3F}},
      {"smalldatetime date only", cdColumnFor(kSmallDateTime), {0x10, 0x27}, Bytes{0, 0, 0x10, 0x27}},
      {"date padded on the right", cdColumnFor(kDate), {0x5B, 0x95}, Bytes{0x5B, 0x95, 0x00}},
      {"datetime2(7)", cdColumnFor(kDateTime2, 0, 0, 7), {1, 2, 3}, Bytes{1, 2, 3, 0, 0, 0, 0, 0}},
      {"char keeps its blanks", cdColumnFor(kChar, 5), {'a', 'b'}, Bytes{'a', 'b', ' ', ' ', ' '}},
      {"binary keeps its zeros", cdColumnFor(kBinary, 4), {0xAA}, Bytes{0xAA, 0, 0, 0}},
      {"decimal(9,2) as vardecimal",
       cdColumnFor(kDecimal, 0, 9, 2),
       {0xC2, 0x1E, 0xDC, 0x20},
       Bytes{1, 0x39, 0x30, 0, 0}},
      {"numeric zero", cdColumnFor(kNumeric, 0, 18, 0), {}, Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"nvarchar odd length is SCSU",
       cdColumnFor(kNVarChar, 20),
       {'G', 'r', 'a', 'y', 0x10},
       Bytes{'G', 0, 'r', 0, 'a', 0, 'y', 0}},
      {"nvarchar Cyrillic", cdColumnFor(kNVarChar, 20), {0x12, 0x9F, 0xB8}, Bytes{0x1F, 0x04, 0x38, 0x04}},
      {"nvarchar even length is UTF-16", cdColumnFor(kNVarChar, 20), {0x42, 0x41}, Bytes{0x42, 0x41}},
      {"nvarchar(max) is not compressed", cdColumnFor(kNVarChar, -1), {'a', 'b', 'c'}, Bytes{'a', 'b', 'c'}},
      {"nchar padded with wide blanks",
       cdColumnFor(kNChar, 8),
       {'h', 'i', 0x10},
       Bytes{'h', 0, 'i', 0, ' ', 0, ' ', 0}},
      {"varchar unchanged", cdColumnFor(kVarChar, 10), {'x'}, Bytes{'x'}},
      {"varbinary empty", cdColumnFor(kVarBinary, 10), {}, Bytes{}},
      {"timestamp padded on the left", cdColumnFor(kTimestamp), {0x07, 0xE2}, Bytes{0, 0, 0, 0, 0, 0, 0x07, 0xE2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cdrestore::restore(c.column, ByteView(c.stored)), c.restored) << c.name;
  }
}

}  // namespace
