#include <gtest/gtest.h>

#include "HexBytes.h"
#include "testing/LobBuilder.h"
#include "testing/RecordBuilder.h"

using namespace synth;

namespace {

TEST(RecordBuilderTest, FixedVarRowWithNullBitmapAndVariableColumns) {
  // int = 1, varchar 'ab', a NULL third column.
  const std::uint8_t ab[] = {'a', 'b'};
  std::vector<std::uint8_t> r = RecordBuilder().fixedU32(1).columnCount(3).nullColumn(2).variable(ab).build();
  EXPECT_EQ(r, hexBytes("30 00 08 00 01000000 0300 04 0100 1100 61 62"));
}

TEST(RecordBuilderTest, ComplexColumnSetsTheTopBitOfItsEndOffset) {
  const std::uint8_t x[] = {1, 2, 3};
  std::vector<std::uint8_t> r = RecordBuilder().columnCount(2).variable(x).variable(x, true).build();
  // 4 header + 2 count + 1 bitmap + 2 var count + 4 offsets = 13, ends 16 and 19|0x8000.
  EXPECT_EQ(r, hexBytes("30 00 04 00 0200 00 0200 1000 1380 010203 010203"));
}

TEST(RecordBuilderTest, RecordKindsGiveTheStatusBytesReadersLookFor) {
  struct Case {
    RecordKind kind;
    std::uint8_t statusA;
  };
  // 0x3C is the ghost-data signature a deleted-record search matches.
  const Case cases[] = {{RecordKind::kPrimary, 0x30},    {RecordKind::kForwarded, 0x32},
                        {RecordKind::kIndex, 0x36},      {RecordKind::kGhostData, 0x3C},
                        {RecordKind::kGhostIndex, 0x3A}, {RecordKind::kGhostVersion, 0x3E}};
  const std::uint8_t v[] = {9};
  for (const Case& c : cases) EXPECT_EQ(RecordBuilder().kind(c.kind).columnCount(1).variable(v).build()[0], c.statusA);
  EXPECT_EQ(RecordBuilder().fixedU8(1).columnCount(1).build()[0], 0x10);  // no variable part
  std::vector<std::uint8_t> tagged =
      RecordBuilder().fixedU8(1).columnCount(1).versionTag(std::vector<std::uint8_t>(14, 0xEE)).build();
  EXPECT_EQ(tagged[0], 0x50);
  EXPECT_EQ(tagged.size(), 4u + 1 + 2 + 1 + 14);
}

TEST(RecordBuilderTest, ForwardingStubAndBackPointer) {
  EXPECT_EQ(forwardingStub({0x1234, 1}, 3), hexBytes("04 34120000 0100 0300"));
  EXPECT_EQ(backPointer({0xC0, 1}, 0), hexBytes("0004 c0000000 0100 0000"));
}

TEST(RecordBuilderTest, TextPointerRootsAndSparseVector) {
  EXPECT_EQ(textPointer({0x60, 1}, 2, 0x0102030405060708ull), hexBytes("0807060504030201 60000000 0100 0200"));
  const RootLink one[] = {{9000, {0x77, 1}, 4}};
  std::vector<std::uint8_t> overflow = inRowRoot(kRootRowOverflow, one);
  EXPECT_EQ(overflow, hexBytes("02 0000 00 00000000 00000000 28230000 77000000 0100 0400"));
  EXPECT_EQ(overflow.size(), 24u);
  const SparseValue sv[] = {{5, {0x2A, 0, 0, 0}}, {9, {'h', 'i'}}};
  // kind 5, count 2, ids 5 9, ends 16 18 (from the vector start), values.
  EXPECT_EQ(sparseVector(sv), hexBytes("0500 0200 0500 0900 1000 1200 2a000000 6869"));
}

TEST(LobBuilderTest, LobRecordsHaveTheShapeOfRealTextPages) {
  // A real SQL Server 2000 text page (pubs, page 64) holds 08 00 54 00, the
  // blob id, then node type 4/5 with maxlinks 5, curlinks 1, level 0.
  const LobLink links[] = {{0x220, {0x40, 1}, 1}};
  std::vector<std::uint8_t> root = LobBuilder::record(LobBuilder::largeRootYukon(0x10000, links));
  EXPECT_EQ(root, hexBytes("08 00 24 00 0000010000000000 0500 0500 0100 0000 00000000 20020000 40000000 0100 0100"));
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(LobBuilder::record(LobBuilder::smallRoot(7, abc)),
            hexBytes("08 00 17 00 0700000000000000 0000 0300 00000000 616263"));
  EXPECT_EQ(LobBuilder::record(LobBuilder::data(7, abc)), hexBytes("08 00 11 00 0700000000000000 0300 616263"));
  const LobLink deep[] = {{0x10000, {0x50, 1}, 2}};
  EXPECT_EQ(LobBuilder::internal(7, deep, 1, 501),
            hexBytes("0700000000000000 0200 f501 0100 0100 0000010000000000 50000000 0100 0200"));
}

}  // namespace
