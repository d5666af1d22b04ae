#include <gtest/gtest.h>

#include <cstring>

#include "testing/FileBuilder.h"
#include "testing/PageBuilder.h"
#include "testing/TestFiles.h"

using namespace synth;

namespace {

std::uint32_t u32At(const PageBytes& p, std::size_t o) {
  std::uint32_t v;
  std::memcpy(&v, p.data() + o, 4);
  return v;
}
std::uint16_t u16At(const PageBytes& p, std::size_t o) {
  std::uint16_t v;
  std::memcpy(&v, p.data() + o, 2);
  return v;
}

TEST(PageBuilderTest, EveryHeaderFieldLandsAtItsOffset) {
  PageBuilder b(pagetype::kIam, 0x01020304, 3);
  PageHeaderFields& h = b.header();
  h.headerVersion = 1;
  h.typeFlagBits = 0x84;
  h.level = 2;
  h.flagBits = 0x8200;
  h.indexId = 0x0506;
  h.prevPage = {0x11121314, 0x1516};
  h.minLen = 0x1718;
  h.nextPage = {0x21222324, 0x2526};
  h.objectId = 0x31323334;
  h.reservedCount = 0x4142;
  h.lsn1 = 0x51525354;
  h.lsn2 = 0x55565758;
  h.lsn3 = 0x595A;
  h.xactReserved = 0x6162;
  h.xdesId2 = 0x71727374;
  h.xdesId1 = 0x7576;
  h.ghostRecordCount = 0x0102;
  h.tornBits = 0xA1A2A3A4;
  PageBytes p = b.build();
  struct Field {
    std::size_t offset, width;
    std::uint32_t value;
  };
  const Field fields[] = {{0, 1, 1},           {1, 1, 10},          {2, 1, 0x84},        {3, 1, 2},
                          {4, 2, 0x8200},      {6, 2, 0x0506},      {8, 4, 0x11121314},  {12, 2, 0x1516},
                          {14, 2, 0x1718},     {16, 4, 0x21222324}, {20, 2, 0x2526},     {22, 2, 0},
                          {24, 4, 0x31323334}, {28, 2, 8096},       {30, 2, 96},         {32, 4, 0x01020304},
                          {36, 2, 3},          {38, 2, 0x4142},     {40, 4, 0x51525354}, {44, 4, 0x55565758},
                          {48, 2, 0x595A},     {50, 2, 0x6162},     {52, 4, 0x71727374}, {56, 2, 0x7576},
                          {58, 2, 0x0102},     {60, 4, 0xA1A2A3A4}};
  for (const Field& f : fields) {
    std::uint32_t got = f.width == 1 ? p[f.offset] : f.width == 2 ? u16At(p, f.offset) : u32At(p, f.offset);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
}

TEST(PageBuilderTest, AllocationUnitGivesObjectAndIndexIdAsTheServerDerivesThem) {
  struct Case {
    std::uint64_t auid;
    std::uint32_t objectId;
    std::uint16_t indexId;
  };
  // Units seen in real files: a user table with a large unit id (index id
  // 256), a table carried over from SQL Server 2000, a system heap.
  const Case cases[] = {{0x01000000001D0000ull, 29, 256}, {0x00011367E6060000ull, 0x1367E606u, 1}, {458752, 7, 0}};
  for (const Case& c : cases) {
    PageBuilder b(pagetype::kData, 153);
    b.setAllocationUnit(c.auid);
    PageBytes p = b.build();
    EXPECT_EQ(u32At(p, 24), c.objectId);
    EXPECT_EQ(u16At(p, 6), c.indexId);
    EXPECT_EQ(allocUnitId(c.indexId, c.objectId), c.auid);
  }
}

TEST(PageBuilderTest, RecordsFromByte96AndSlotArrayFromTheEnd) {
  PageBuilder b(pagetype::kData, 7);
  const std::uint8_t r0[] = {0x10, 0, 8, 0, 1, 2, 3, 4};
  const std::uint8_t r1[] = {0x30, 0, 4, 0, 1};
  EXPECT_EQ(b.addRecord(r0), 0);
  EXPECT_EQ(b.addRecord(r1), 1);
  PageBytes p = b.build();
  EXPECT_EQ(u16At(p, 22), 2);               // slot count
  EXPECT_EQ(u16At(p, 8190), 96);            // slot 0
  EXPECT_EQ(u16At(p, 8188), 104);           // slot 1
  EXPECT_EQ(u16At(p, 30), 109);             // free data
  EXPECT_EQ(u16At(p, 28), 8192 - 109 - 4);  // free count, as real pages keep it
  EXPECT_EQ(0, std::memcmp(p.data() + 96, r0, sizeof r0));
  EXPECT_EQ(0, std::memcmp(p.data() + 104, r1, sizeof r1));
}

TEST(PageBuilderTest, FullPageRefusesRecordInsteadOfOverwritingSlots) {
  PageBuilder b(pagetype::kData, 7);
  std::vector<std::uint8_t> big(8092, 0x11);  // 96 + 8092 + 2 slot bytes = 8190
  EXPECT_TRUE(b.addRecord(big).has_value());
  std::vector<std::uint8_t> one(1, 0x22);
  EXPECT_FALSE(b.addRecord(one).has_value());
  PageBytes p = b.build();
  EXPECT_EQ(u16At(p, 8190), 96);
}

TEST(PageBuilderTest, TornBitsMoveSectorBitsIntoHeaderAndRepairRestoresThem) {
  PageBuilder b(pagetype::kData, 5);
  std::vector<std::uint8_t> body(8000);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7 + 3);
  b.writeAt(96, body);
  PageBytes clean = b.build();
  b.enableTornBits(2);
  PageBytes torn = b.build();
  EXPECT_EQ(u16At(torn, 4) & kFlagTornBits, kFlagTornBits);
  std::uint32_t bits = u32At(torn, 60);
  EXPECT_EQ(bits & 3u, 2u);          // the pattern itself
  EXPECT_EQ(torn[511], clean[511]);  // sector 0 untouched
  for (std::size_t k = 1; k < 16; ++k) {
    std::size_t at = 512 * k + 511;
    EXPECT_EQ(torn[at] & 3, 2) << k;
    EXPECT_EQ(torn[at] & ~3, clean[at] & ~3) << k;
    std::uint8_t repaired = static_cast<std::uint8_t>((torn[at] & ~3) | ((bits >> (2 * k)) & 3));
    EXPECT_EQ(repaired, clean[at]) << k;
  }
}

TEST(FileBuilderTest, PagesAtPhysicalPositionsAfterTheBaseOffsetAndTruncation) {
  FileBuilder f;
  f.addPage(PageBuilder(pagetype::kData, 2).setObjectId(77));
  PageBuilder displaced(pagetype::kData, 9);
  f.putPage(4, displaced.build());
  f.setBaseOffset(100);
  std::vector<std::uint8_t> bytes = f.bytes();
  ASSERT_EQ(bytes.size(), 100u + 5 * 8192);
  EXPECT_EQ(bytes[0], 0xA5);
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + 100 + 2 * 8192 + 32, 4);
  EXPECT_EQ(v, 2u);
  std::memcpy(&v, bytes.data() + 100 + 2 * 8192 + 24, 4);
  EXPECT_EQ(v, 77u);
  std::memcpy(&v, bytes.data() + 100 + 4 * 8192 + 32, 4);
  EXPECT_EQ(v, 9u);
  f.truncateTo(100 + 4 * 8192 + 10);
  EXPECT_EQ(f.bytes().size(), 100u + 4 * 8192 + 10);

  auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "FileBuilderTest");
  ASSERT_TRUE(f.writeTo(dir / "a.ndf"));
  EXPECT_EQ(testfiles::readAll(dir / "a.ndf"), f.bytes());
}

}  // namespace
