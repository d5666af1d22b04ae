// Forwarding stubs (single-slot load of the target page) and the search for
// records the slot array no longer lists.

#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "engine/CPrimaryRecord.h"
#include "engine/DeletedRecordSearch.h"
#include "testing/RecordBuilder.h"

namespace {

using namespace recordtest;

Bytes forwardedRow() {
  return synth::RecordBuilder()
      .kind(synth::RecordKind::kForwarded)
      .fixedU32(42)
      .columnCount(2)
      .variable(Bytes{'x', 'y', 'z'})
      .variable(synth::backPointer({100, 1}, 0), true)
      .build();
}

TEST(ForwardingStubTest, StubIsReplacedByTheRecordItPointsAt) {
  PageStore store;
  store.pages[200] = pageWith({synth::RecordBuilder().fixedU32(1).columnCount(1).build(), forwardedRow()}, 200);
  RecordReadOptions o;
  o.readPage = store.fetch();
  auto page = load(pageWith({synth::forwardingStub({200, 1}, 1)}), o);
  ASSERT_EQ(page->records.size(), 1u);
  const CRecord& r = *page->records[0];
  EXPECT_FALSE(r.isBad);
  EXPECT_EQ(r.recordType, RecordType::ForwardingStub);
  ASSERT_TRUE(r.forwardTarget.has_value());
  EXPECT_EQ(r.forwardTarget->pageNumber, 200);
  EXPECT_EQ(r.forwardSlot, 1);
  EXPECT_EQ(r.fixedData, (Bytes{42, 0, 0, 0}));
  ASSERT_EQ(r.varColumns.size(), 2u);
  EXPECT_EQ(r.varColumns[0].data, (Bytes{'x', 'y', 'z'}));
  EXPECT_EQ(r.rawRecord, forwardedRow());
  EXPECT_EQ(r.page, page.get());
}

TEST(ForwardingStubTest, UnreachableTargetsGiveFixedLengthMinusFive) {
  struct Case {
    const char* name;
    Bytes stub;
    bool withReader;
  };
  const std::vector<Case> cases = {
      {"no page reader", synth::forwardingStub({200, 1}, 0), false},
      {"target page not readable", synth::forwardingStub({999, 1}, 0), true},
      {"slot beyond the target's slots", synth::forwardingStub({200, 1}, 7), true},
      {"negative slot", synth::forwardingStub({200, 1}, 0x8001), true},
      {"target is another stub", synth::forwardingStub({300, 1}, 0), true},
  };
  PageStore store;
  store.pages[200] = pageWith({forwardedRow()}, 200);
  store.pages[300] = pageWith({synth::forwardingStub({100, 1}, 0)}, 300);
  store.pages[100] = pageWith({synth::forwardingStub({300, 1}, 0)}, 100);
  for (const auto& c : cases) {
    RecordReadOptions o;
    if (c.withReader) o.readPage = store.fetch();
    store.reads = 0;
    auto page = load(pageWith({c.stub}), o);
    ASSERT_EQ(page->records.size(), 1u) << c.name;
    const CRecord& r = *page->records[0];
    EXPECT_TRUE(r.stubTargetUnreadable) << c.name;
    EXPECT_FALSE(r.fixedData.has_value()) << c.name;
    EXPECT_TRUE(r.varColumns.empty()) << c.name;
    EXPECT_LE(store.reads, 1) << c.name << ": a stub is followed one level only";
  }
}

// A page with live rows in slots and a deleted row between them that no
// slot lists.
struct DeletedPage {
  synth::PageBytes bytes;
  Bytes ghost;
};

DeletedPage pageWithUnlistedGhost(std::size_t junkBefore, std::uint16_t fixedSize) {
  synth::PageBuilder p(synth::pagetype::kData, 100);
  auto row = [&](synth::RecordKind kind, std::uint8_t v) {
    return synth::RecordBuilder()
        .kind(kind)
        .fixedZeros(fixedSize - 1)
        .fixedU8(v)
        .columnCount(2)
        .variable(Bytes{v, v})
        .build();
  };
  p.addRecord(row(synth::RecordKind::kPrimary, 1));
  if (junkBefore > 0) p.addUnslottedBytes(Bytes(junkBefore, 0xEE));
  DeletedPage d;
  d.ghost = row(synth::RecordKind::kGhostData, 2);
  p.addUnslottedBytes(d.ghost);
  p.addRecord(row(synth::RecordKind::kPrimary, 3));
  p.header().minLen = static_cast<std::uint16_t>(4 + fixedSize);
  d.bytes = p.build();
  return d;
}

TEST(DeletedRecordSearchTest, FindsUnlistedRecordsOnlyWhenBothSwitchesAreOn) {
  for (std::size_t junk : {std::size_t(0), std::size_t(5)}) {
    const DeletedPage d = pageWithUnlistedGhost(junk, 8);
    RecordReadOptions o;
    o.showDeletedRecords = true;
    o.deepScanDeletedRecords = true;
    auto page = load(d.bytes, o);
    ASSERT_EQ(page->slotOffsets.size(), 3u) << "junk " << junk;
    EXPECT_EQ(page->header.slotCount, 3);
    ASSERT_EQ(page->records.size(), 3u);
    const CRecord& found = *page->records[2];
    EXPECT_FALSE(found.isBad);
    EXPECT_EQ(found.recordType, RecordType::GhostData);
    EXPECT_EQ(found.rawRecord, d.ghost);
    EXPECT_FALSE(page->scannedRecords.empty());

    o.deepScanDeletedRecords = false;
    EXPECT_EQ(load(d.bytes, o)->records.size(), 2u);
    o.deepScanDeletedRecords = true;
    o.showDeletedRecords = false;
    EXPECT_EQ(load(d.bytes, o)->records.size(), 2u);
  }
}

TEST(DeletedRecordSearchTest, ClassicSignatureIsFoundOnAnyPage) {
  // A 128-byte fixed part gives the fixed-length offset 0x0084.
  DeletedPage d = pageWithUnlistedGhost(3, 128);
  // Make minLen name another size, so only the classic signature matches.
  d.bytes[14] = 0x10;
  d.bytes[15] = 0x00;
  RecordReadOptions o;
  o.showDeletedRecords = true;
  o.deepScanDeletedRecords = true;
  auto page = load(d.bytes, o);
  ASSERT_EQ(page->records.size(), 3u);
  EXPECT_EQ(page->records[2]->rawRecord, d.ghost);
}

TEST(DeletedRecordSearchTest, SignatureBytes) {
  const Bytes bytes = {0x30, 0x00, 0x84, 0x00, 0x3C, 0x00, 0x0C, 0x00, 0x30, 0x01, 0x84, 0x00, 0x50, 0x00, 0x84, 0x00};
  const ByteView v(bytes);
  EXPECT_TRUE(isRecordSignature(v, 0, 0));
  EXPECT_TRUE(isRecordSignature(v, 4, 12));
  EXPECT_FALSE(isRecordSignature(v, 4, 8)) << "fixed offset is neither 0x84 nor minLen";
  EXPECT_FALSE(isRecordSignature(v, 8, 0)) << "status B must be 0";
  EXPECT_FALSE(isRecordSignature(v, 12, 0)) << "not a data record status";
  EXPECT_FALSE(isRecordSignature(v, 14, 0)) << "runs past the buffer";
}

TEST(DeletedRecordSearchTest, GarbagePageEndsTheSearch) {
  // A page full of signature-like bytes whose records are all damaged must
  // still be walked in bounded time and never read outside the page.
  synth::PageBuilder p(synth::pagetype::kData, 100);
  p.addRecord(synth::RecordBuilder().fixedU32(1).columnCount(1).build());
  synth::PageBytes bytes = p.build();
  for (std::size_t at = 120; at + 4 < 8000; at += 4) {
    bytes[at] = 0x3C;
    bytes[at + 1] = 0;
    bytes[at + 2] = 0x84;
    bytes[at + 3] = 0;
  }
  RecordReadOptions o;
  o.showDeletedRecords = true;
  o.deepScanDeletedRecords = true;
  auto page = load(bytes, o);
  EXPECT_GE(page->records.size(), 1u);
  for (const auto& r : page->records) {
    if (r) {
      EXPECT_LE(r->recordLength, 8192);
    }
  }
}

}  // namespace
