// The record pool of a page walk: pages parsed into records and buffers
// given back by earlier pages read exactly as pages parsed into new memory,
// and a record taken out of its page keeps its bytes.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "RecordTestSupport.h"
#include "engine/RecordBufferPool.h"
#include "testing/CdRecordBuilder.h"
#include "testing/RecordBuilder.h"

namespace {

using namespace recordtest;
using namespace tc;

Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

void put(std::ostream& out, const char* name, const Bytes& bytes) { out << name << '=' << hex(bytes) << ' '; }

void put(std::ostream& out, const char* name, const std::optional<Bytes>& bytes) {
  if (bytes)
    put(out, name, *bytes);
  else
    out << name << "=none ";
}

void put(std::ostream& out, const std::vector<VarColumnEntry>& entries) {
  for (const VarColumnEntry& e : entries) {
    out << "[col " << e.columnId << " len " << e.length << " complex " << int(e.isComplex) << " resolved "
        << int(e.resolved) << ' ';
    put(out, "data", e.data);
    out << "] ";
  }
}

// Every field of a record but the page it points at, as one line.
std::string describe(const CRecord& r) {
  std::ostringstream out;
  out << "cd " << r.isCdFormat << " type " << int(r.recordType) << " cdType " << int(r.cdRecordType) << " bits "
      << r.hasNullBitmap << r.hasVarColumns << r.hasVersionInfo << r.isGhostLike << r.isGhostForwarded << " room "
      << r.roomLength << " bad " << r.isBad << ' ' << (r.badReason ? r.badReason : "-") << ' ' << r.badOffset
      << " notTaken " << r.typeNotTaken << " stub " << r.stubTargetUnreadable << " deep " << r.foundByDeepScan
      << " fixedLength " << r.fixedLength << " columns " << r.columnCount << " varCount " << r.varColumnCount
      << " length " << r.recordLength << ' ';
  put(out, "fixed", r.fixedData);
  put(out, "bitmap", r.nullBitmap);
  put(out, "raw", r.rawRecord);
  out << "offsets";
  for (auto o : r.varOffsets) out << ' ' << o;
  out << " vars ";
  put(out, r.varColumns);
  out << "sparse " << r.sparseColumns.has_value() << ' ';
  if (r.sparseColumns) put(out, *r.sparseColumns);
  out << "forward " << r.forwardTarget.has_value() << ' ' << r.forwardSlot << ' ';
  put(out, "codes", r.cdCodes);
  out << "longColumns " << r.longColumnCount << " long";
  for (const CdLongEntry& e : r.longData) out << ' ' << e.endOffset << '/' << e.isComplex;
  out << ' ';
  put(out, "nullFlags", r.cdNullFlags);
  for (const CdValue& v : r.cdValues) {
    out << "[value " << int(v.state) << ' ' << v.isLong << v.isComplex << ' ';
    put(out, "bytes", v.bytes);
    out << "] ";
  }
  out << "expanded " << r.cdExpanded << " lob " << r.asHex << r.isWide << r.isVariant;
  return out.str();
}

struct PageCase {
  const char* name;
  synth::PageBytes bytes;
  std::vector<CdColumn> columns;
};

std::vector<PageCase> pages() {
  std::vector<PageCase> cases;
  // FixedVar rows of different shapes: two variable columns (one an
  // off-row pointer), none, a NULL column, a sparse vector, a ghost and a
  // record cut short.
  const Bytes overflowPointer =
      synth::inRowRoot(synth::kRootRowOverflow, std::vector<synth::RootLink>{{5000, {300, 1}, 0}});
  const std::vector<synth::SparseValue> sparse = {{3, {1, 0, 0, 0}}, {7, {'h', 'i'}}};
  cases.push_back(
      {"fixedvar",
       pageWith({synth::RecordBuilder()
                     .fixedU32(7)
                     .fixedU16(9)
                     .columnCount(4)
                     .nullColumn(2)
                     .variable(text("abc"))
                     .variable(overflowPointer, true)
                     .build(),
                 synth::RecordBuilder().fixedU32(1).fixedU64(2).columnCount(2).build(),
                 synth::RecordBuilder().fixedU32(1).columnCount(3).variable(synth::sparseVector(sparse), true).build(),
                 synth::RecordBuilder().kind(synth::RecordKind::kGhostData).fixedU32(5).columnCount(1).build(),
                 Bytes{0x30, 0x00, 0x40, 0x00, 0x01},
                 synth::RecordBuilder().fixedU32(3).columnCount(3).variable(text("a longer text value")).build()}),
       {}});
  // Row compression: short values, NULL, bit one, a long value.
  const std::vector<CdColumn> cdColumns = {cdColumnFor(kInt), cdColumnFor(kInt), cdColumnFor(kVarChar, 10),
                                           cdColumnFor(kInt), cdColumnFor(kBit)};
  cases.push_back({"row-compressed",
                   pageWith({{0x01, 0x05, 0x22, 0x04, 0x1B, 0x81, 0x7F, 0x61, 0x62, 0x63},
                             {0x21, 0x05, 0x22, 0x0A, 0x1B, 0x81, 0x7F, 0x01, 0x01, 0x00, 0x0B, 0x00,
                              'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k'}}),
                   cdColumns});
  // Page compression: anchor 'val1' for the varchar column and a
  // one-entry dictionary.
  synth::PageBuilder p(synth::pagetype::kData, 100);
  p.setObjectId(1977058079, 0);
  p.header().typeFlagBits = synth::kTypeFlagPageCompressed;
  const Bytes ci = {0x06, 0x00, 0x00, 0x0E, 0x00, 0x14, 0x00, 0x01, 0x02, 0x50,
                    0x76, 0x61, 0x6C, 0x31, 0x01, 0x00, 0x06, 0x00, 0x03, 0x39};
  p.addUnslottedBytes(ci);
  for (const Bytes& row : std::vector<Bytes>{{0x01, 0x02, 0x12, 0x81},
                                             {0x01, 0x02, 0x32, 0x82, 0x03, 0x32},
                                             {0x01, 0x02, 0xC2, 0x83, 0x00},
                                             {0x01, 0x02, 0x32, 0x84, 0x00, 0x78},
                                             {0x01, 0x02, 0x20, 0x00}})
    p.addRecord(row);
  cases.push_back({"page-compressed", p.build(), {cdColumnFor(kInt), cdColumnFor(kVarChar, 10)}});
  return cases;
}

std::vector<std::string> describePage(const PrimaryRecordPage& page) {
  std::vector<std::string> lines;
  for (const auto& r : page.records) {
    if (!r) {
      lines.push_back("no record");
      continue;
    }
    EXPECT_EQ(r->page, &page);
    lines.push_back(describe(*r));
  }
  return lines;
}

std::vector<std::string> loadAndDescribe(const PageCase& c, RecordBufferPool* pool, RecordBufferPool* giveBackTo) {
  RecordReadOptions o;
  o.showDeletedRecords = true;
  o.columns = &c.columns;
  o.recordPool = pool;
  PrimaryRecordPage page(Bytes(c.bytes.begin(), c.bytes.end()));
  page.load(o);
  std::vector<std::string> lines = describePage(page);
  if (giveBackTo != nullptr) giveBackTo->giveBack(page);
  return lines;
}

TEST(RecordBufferPoolTest, PagesReadIntoRecycledRecordsReadAsIntoNewOnes) {
  const std::vector<PageCase> cases = pages();
  std::vector<std::vector<std::string>> expected;
  for (const PageCase& c : cases) expected.push_back(loadAndDescribe(c, nullptr, nullptr));

  RecordBufferPool pool;
  // Each round reads the pages in another order, so every page is parsed
  // into records and buffers that other kinds of records used before.
  for (std::size_t round = 0; round < 2 * cases.size(); ++round) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::size_t i =
          (round % 2 == 0) ? (k + round) % cases.size() : cases.size() - 1 - (k + round) % cases.size();
      const std::vector<std::string> got = loadAndDescribe(cases[i], &pool, &pool);
      ASSERT_EQ(got.size(), expected[i].size()) << cases[i].name;
      for (std::size_t s = 0; s < got.size(); ++s)
        EXPECT_EQ(got[s], expected[i][s]) << cases[i].name << " slot " << s << " round " << round;
    }
    EXPECT_GT(pool.spareRecords(), 0u);
    EXPECT_GT(pool.spareBuffers(), 0u);
  }
}

TEST(RecordBufferPoolTest, RecordTakenOutOfItsPageKeepsItsBytes) {
  const std::vector<PageCase> cases = pages();
  RecordBufferPool pool;
  RecordReadOptions o;
  o.columns = &cases[1].columns;
  o.recordPool = &pool;
  std::unique_ptr<CRecord> kept;
  std::string before;
  {
    PrimaryRecordPage page(Bytes(cases[1].bytes.begin(), cases[1].bytes.end()));
    page.load(o);
    ASSERT_EQ(page.records.size(), 2u);
    before = describe(*page.records[1]);
    kept = std::move(page.records[1]);
    pool.giveBack(page);
    EXPECT_TRUE(page.records.empty());
    EXPECT_EQ(pool.spareRecords(), 1u);
  }
  for (int round = 0; round < 3; ++round)
    for (const PageCase& c : cases) loadAndDescribe(c, &pool, &pool);
  EXPECT_EQ(describe(*kept), before);
}

}  // namespace
