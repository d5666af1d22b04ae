// Page compression: the compression-information structure (anchor record
// and dictionary) and prefix expansion of the rows that use it.

#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "engine/CdExpander.h"
#include "testing/CdRecordBuilder.h"
#include "testing/CompressedPageBuilder.h"

namespace {

using namespace recordtest;
using namespace tc;

Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

synth::PageBytes compressedPage(const Bytes& ci, const std::vector<Bytes>& rows) {
  synth::PageBuilder p(synth::pagetype::kData, 100);
  p.setObjectId(1977058079, 0);
  p.header().typeFlagBits = synth::kTypeFlagPageCompressed;
  p.addUnslottedBytes(ci);
  for (const auto& r : rows) p.addRecord(r);
  return p.build();
}

std::vector<Bytes> valuesOf(const CRecord& r) {
  std::vector<Bytes> out;
  for (const auto& v : r.cdValues) out.push_back(v.state == CdValue::State::Null ? text("NULL") : v.bytes);
  return out;
}

TEST(PageCompressionTest, AnchorAndDictionaryPage) {
  // c0 int (anchor NULL: plain values), c1 varchar(10) (anchor 'val1');
  // one dictionary entry [03]['9'] = 'val9'.
  const Bytes ci = {0x06, 0x00, 0x00, 0x0E, 0x00, 0x14, 0x00,  // flags, mod count, dict offset 14, CI size 20
                    0x01, 0x02, 0x50, 0x76, 0x61, 0x6C, 0x31,  // anchor: c0 code 0, c1 code 5 'val1'
                    0x01, 0x00, 0x06, 0x00, 0x03, 0x39};       // dictionary: 1 entry, end 6
  const std::vector<Bytes> rows = {
      {0x01, 0x02, 0x12, 0x81},              // (1, 'val1'): code 1 = whole anchor
      {0x01, 0x02, 0x32, 0x82, 0x03, 0x32},  // (2, 'val2'): prefix 3 + '2'
      {0x01, 0x02, 0xC2, 0x83, 0x00},        // (3, 'val9'): dictionary symbol 0
      {0x01, 0x02, 0x32, 0x84, 0x00, 0x78},  // (4, 'x'): prefix 0 + 'x'
      {0x01, 0x02, 0x20, 0x00},              // (NULL, ''): prefix 0, no suffix
  };
  const std::vector<CdColumn> columns = {cdColumnFor(kInt), cdColumnFor(kVarChar, 10)};
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(compressedPage(ci, rows), o);
  const PageCompressionInfo& info = page->compression;
  ASSERT_TRUE(info.present);
  EXPECT_TRUE(info.hasAnchor);
  EXPECT_TRUE(info.hasDictionary);
  EXPECT_EQ(info.ciSize, 20);
  EXPECT_EQ(info.dictionaryOffset, 14);
  ASSERT_NE(info.anchorRecord, nullptr);
  ASSERT_EQ(info.anchorValues.size(), 2u);
  EXPECT_FALSE(info.anchorValues[0].prefixEncoded());
  EXPECT_EQ(info.anchorValues[1].bytes, text("val1"));
  ASSERT_EQ(info.dictionaryEntries.size(), 1u);
  EXPECT_EQ(info.dictionaryEntries[0].bytes, (Bytes{0x03, 0x39}));

  const std::vector<std::vector<Bytes>> expected = {
      {{1, 0, 0, 0}, text("val1")}, {{2, 0, 0, 0}, text("val2")}, {{3, 0, 0, 0}, text("val9")},
      {{4, 0, 0, 0}, text("x")},    {text("NULL"), Bytes{}},
  };
  ASSERT_EQ(page->records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_FALSE(page->records[i]->isBad) << i;
    EXPECT_EQ(valuesOf(*page->records[i]), expected[i]) << "row " << i;
  }
  EXPECT_EQ(page->records[4]->cdValues[1].state, CdValue::State::Value) << "empty text, not NULL";
}

TEST(PageCompressionTest, AnchorOnlyPageHasNoDictionaryOffsetField) {
  // Anchor at 101 for one varchar column: 'abcd'. CI size = 5 + 7.
  const Bytes ci = {0x02, 0x00, 0x00, 0x0C, 0x00, 0x01, 0x01, 0x15, 'a', 'b', 'c', 'd'};
  const std::vector<Bytes> rows = {
      {0x01, 0x01, 0x14, 0x02, 'x', 'y'},  // 'ab' + 'xy'
      {0x01, 0x01, 0x11},                  // the whole anchor
  };
  const std::vector<CdColumn> columns = {cdColumnFor(kVarChar, 10)};
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(compressedPage(ci, rows), o);
  EXPECT_EQ(page->compression.ciSize, 12);
  ASSERT_NE(page->compression.anchorRecord, nullptr);
  ASSERT_EQ(page->records.size(), 2u);
  EXPECT_EQ(page->records[0]->cdValues.at(0).bytes, text("abxy"));
  EXPECT_EQ(page->records[1]->cdValues.at(0).bytes, text("abcd"));
}

TEST(PageCompressionTest, EmptyAnchorStillMeansPrefixEncoded) {
  // Anchor code 1 for an int column: rows store [prefix 0][value].
  const Bytes ci = {0x02, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x11};
  const std::vector<Bytes> rows = {{0x01, 0x01, 0x13, 0x00, 0x81}, {0x01, 0x01, 0x13, 0x00, 0x7F}};
  const std::vector<CdColumn> columns = {cdColumnFor(kInt)};
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(compressedPage(ci, rows), o);
  ASSERT_EQ(page->records.size(), 2u);
  EXPECT_EQ(page->records[0]->cdValues.at(0).bytes, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(page->records[1]->cdValues.at(0).bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PageCompressionTest, LongPrefixAndLongDictionaryEntries) {
  // c0 varchar(300) with a 140-byte anchor (long region of the anchor);
  // c1 varchar(40) not prefix-encoded, its values from a 20-byte dictionary
  // entry (longer than any short value).
  const Bytes anchorValue(140, 'p');
  synth::CdRecordBuilder anchor;
  anchor.value(anchorValue).null();
  const Bytes entry = text("twenty bytes of text");
  synth::CompressedPageBuilder builder(100);
  builder.page().setObjectId(1977058079, 0);
  builder.anchor(anchor.build()).dictionaryEntry(entry);
  synth::CdRecordBuilder row;
  row.value(synth::prefixed(140, text("Z"))).dictionary(0);
  synth::CdRecordBuilder shortPrefix;
  shortPrefix.value(synth::prefixed(2, text("q"))).null();
  builder.addRecord(row.build());
  builder.addRecord(shortPrefix.build());
  const std::vector<CdColumn> columns = {cdColumnFor(kVarChar, 300), cdColumnFor(kVarChar, 40)};
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(builder.build(), o);
  ASSERT_EQ(page->records.size(), 2u);
  Bytes longValue = anchorValue;
  longValue.push_back('Z');
  EXPECT_EQ(page->records[0]->cdValues.at(0).bytes, longValue);
  EXPECT_EQ(page->records[0]->cdValues.at(1).bytes, entry);
  EXPECT_EQ(page->records[1]->cdValues.at(0).bytes, text("ppq"));
  EXPECT_EQ(page->records[1]->cdValues.at(1).state, CdValue::State::Null);
}

TEST(PageCompressionTest, PrefixLongerThanTheAnchorIsInvalidNotARead) {
  const Bytes ci = {0x02, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x01, 0x13, 'a', 'b'};
  const std::vector<Bytes> rows = {{0x01, 0x01, 0x13, 0x09, 'x'}, {0x01, 0x01, 0x1C, 0x05}};
  const std::vector<CdColumn> columns = {cdColumnFor(kVarChar, 10)};
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(compressedPage(ci, rows), o);
  ASSERT_EQ(page->records.size(), 2u);
  EXPECT_EQ(page->records[0]->cdValues.at(0).state, CdValue::State::Invalid);
  EXPECT_EQ(page->records[1]->cdValues.at(0).state, CdValue::State::Invalid) << "no dictionary on the page";
}

TEST(PageCompressionTest, NothingIsReadWithoutTheFlagWithCiSizeZeroOrUnderTheLegacyLayout) {
  const Bytes ci = {0x02, 0x00, 0x00, 0x0C, 0x00, 0x01, 0x01, 0x15, 'a', 'b', 'c', 'd'};
  const Bytes row = {0x01, 0x01, 0x14, 0x02, 'x', 'y'};
  {
    RecordReadOptions o;
    o.legacyLayout = true;
    auto page = load(compressedPage(ci, {row}), o);
    EXPECT_FALSE(page->compression.present);
    EXPECT_FALSE(page->records.at(0)->cdExpanded);
  }
  {
    Bytes zeroSize = ci;
    zeroSize[3] = zeroSize[4] = 0;
    auto page = load(compressedPage(zeroSize, {row}));
    EXPECT_FALSE(page->compression.present);
    EXPECT_EQ(page->compression.anchorRecord, nullptr);
    // Without an anchor the stored bytes are the value.
    EXPECT_EQ(page->records.at(0)->cdValues.at(0).bytes, (Bytes{0x02, 'x', 'y'}));
  }
  {
    synth::PageBuilder p(synth::pagetype::kData, 100);
    p.addUnslottedBytes(ci);
    p.addRecord(row);
    auto page = load(p.build());
    EXPECT_FALSE(page->compression.present) << "type-flag bit 0x80 clear";
  }
}

TEST(PageCompressionTest, NCharValuesArePrefixExpandedThenScsuDecoded) {
  // Anchor 'Gr' as SCSU (odd length with its pad byte would be stored in
  // the anchor as the column stores it): rows extend it.
  const Bytes ci = {0x02, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x01, 0x13, 'G', 'r'};
  const std::vector<Bytes> rows = {{0x01, 0x01, 0x15, 0x02, 'a', 'y', 0x10}};
  const std::vector<CdColumn> columns = {cdColumnFor(kNVarChar, 40)};
  RecordReadOptions o;
  o.columns = &columns;
  auto page = load(compressedPage(ci, rows), o);
  EXPECT_EQ(page->records.at(0)->cdValues.at(0).bytes, (Bytes{'G', 0, 'r', 0, 'a', 0, 'y', 0}));
}

}  // namespace
