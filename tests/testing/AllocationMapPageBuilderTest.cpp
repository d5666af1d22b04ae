// IAM, GAM, SGAM and PFS pages: byte positions from format facts, then the
// allocation pages of real files rebuilt through the writer byte for byte
// (raw page bytes at 8192-byte positions, torn bits undone by hand).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "corpus/CorpusFiles.h"
#include "testing/AllocationMapPageBuilder.h"
#include "testing/FileHeaderPageBuilder.h"
#include "testing/PfsPageBuilder.h"
#include "testing/TestFiles.h"

using namespace synth;
namespace fs = std::filesystem;

namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | (std::uint32_t(u16(p + 2)) << 16); }

TEST(AllocationMapPageBuilderTest, IamPageHoldsStartSinglePagesAndExtentBits) {
  AllocationMapPageBuilder b(pagetype::kIam, 157);
  b.ownerUnit(allocUnitId(256, 0x5A))
      .singlePage(0, {51, 1})
      .singlePage(7, {19, 1})
      .markExtentOfPage(64)
      .markExtentOfPage(130);
  PageBytes p = b.page().build();
  EXPECT_EQ(p[1], pagetype::kIam);
  EXPECT_EQ(u16(&p[6]), 256);     // index id from the unit id
  EXPECT_EQ(u32(&p[24]), 0x5Au);  // object id from the unit id
  EXPECT_EQ(u16(&p[14]), 90);     // minLen
  EXPECT_EQ(u16(&p[22]), 2);
  EXPECT_EQ(u16(&p[8190]), 96);
  EXPECT_EQ(u16(&p[8188]), 190);
  EXPECT_EQ(u16(&p[98]), 94);
  EXPECT_EQ(u32(&p[100 + 36]), 0u);  // interval start page 0 ...
  EXPECT_EQ(u16(&p[100 + 40]), 1);   // ... of file 1
  EXPECT_EQ(u32(&p[100 + 42]), 51u);
  EXPECT_EQ(u32(&p[100 + 42 + 42]), 19u);
  EXPECT_EQ(u16(&p[192]), 7992);
  EXPECT_EQ(p[194 + 1], 0x01);   // extent 8 holds page 64
  EXPECT_EQ(p[194 + 2], 0x01);   // extent 16 holds page 130
  EXPECT_EQ(u16(&p[28]), 6);     // free count
  EXPECT_EQ(u16(&p[30]), 8182);  // free data
}

TEST(AllocationMapPageBuilderTest, PfsByteOfPageNSitsAtHundredPlusN) {
  PfsPageBuilder pfs;
  pfs.set(0, 0x44).set(96, pfs::kMixedExtent).set(188, pfs::kAllocated | pfs::kMixedExtent);
  PageBytes p = pfs.page().build();
  EXPECT_EQ(p[1], pagetype::kPfs);
  EXPECT_EQ(u32(&p[24]), 99u);
  EXPECT_EQ(u16(&p[98]), 8092);
  EXPECT_EQ(p[100], 0x44);
  EXPECT_EQ(p[196], 0x20);
  EXPECT_EQ(p[288], 0x60);
  EXPECT_EQ(u16(&p[30]), 8188);
}

struct RealPage {
  std::vector<std::uint8_t> bytes;
};

std::optional<fs::path> corpusFolder() {
  if (!corpus::corpusReady()) return std::nullopt;
  return corpus::kUnpacked;
}

std::vector<std::uint8_t> readPage(const fs::path& file, std::uint32_t n) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> p(kPageSize);
  in.seekg(static_cast<std::streamoff>(n) * static_cast<std::streamoff>(kPageSize));
  if (!in.read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(kPageSize))) return {};
  if (u16(&p[4]) & kFlagTornBits) {
    std::uint32_t torn = u32(&p[60]);
    for (int k = 1; k < 16; ++k)
      p[512 * k + 511] = static_cast<std::uint8_t>((p[512 * k + 511] & ~3) | ((torn >> (2 * k)) & 3));
  }
  return p;
}

std::vector<std::uint8_t> slotRecord(const std::vector<std::uint8_t>& p, int slot) {
  std::uint16_t o = u16(&p[8190 - 2 * slot]);
  std::uint16_t len = u16(&p[o + 2]);
  return std::vector<std::uint8_t>(p.begin() + o, p.begin() + o + len);
}

TEST(AllocationMapPageBuilderTest, RealAllocationPagesRebuildByteForByte) {
  auto folder = corpusFolder();
  if (!folder) GTEST_SKIP() << "corpus folder " << VANTREL_CORPUS_DIR << " is absent";
  struct Case {
    const char* file;
    std::vector<std::uint32_t> iamPages;
  };
  const Case cases[] = {{"0xHamzaCakmak__Gorsel-Programlama2-sql__Database1.mdf", {157, 22, 45}},
                        {"ahaoouba__sqldata__pubs.mdf", {10, 93, 110}}};
  for (const Case& c : cases) {
    fs::path file = *folder / c.file;
    for (std::uint32_t n : c.iamPages) {
      std::vector<std::uint8_t> real = readPage(file, n);
      ASSERT_EQ(real[1], pagetype::kIam) << c.file << " " << n;
      std::vector<std::uint8_t> head = slotRecord(real, 0), bits = slotRecord(real, 1);
      AllocationMapPageBuilder b(pagetype::kIam, n);
      b.sequenceNumber(u32(&head[4])).startPage({u32(&head[40]), u16(&head[44])});
      for (std::size_t k = 0; k < 8; ++k) b.singlePage(k, {u32(&head[46 + 6 * k]), u16(&head[50 + 6 * k])});
      for (std::uint32_t e = 0; e < 8 * kAllocationBitmapBytes; ++e)
        if (bits[4 + e / 8] >> (e % 8) & 1) b.markExtent(e);
      EXPECT_EQ(b.headerRecord(), head) << c.file << " IAM " << n;
      EXPECT_EQ(b.bitmapRecord(), bits) << c.file << " IAM " << n;
    }
    std::vector<std::uint8_t> pfsPage = readPage(file, 1);
    std::vector<std::uint8_t> pfsRecord = slotRecord(pfsPage, 0);
    PfsPageBuilder pfs;
    for (std::uint32_t k = 0; k + 4 < pfsRecord.size(); ++k) pfs.set(k, pfsRecord[4 + k]);
    EXPECT_EQ(pfs.record(), pfsRecord) << c.file;
    EXPECT_EQ(pfsPage[100 + 1], pfsRecord[4 + 1]);  // page 1's own byte at 101
    for (std::uint8_t type : {pagetype::kGam, pagetype::kSgam}) {
      std::vector<std::uint8_t> real = readPage(file, type == pagetype::kGam ? 2 : 3);
      std::vector<std::uint8_t> bits = slotRecord(real, 1);
      AllocationMapPageBuilder b(type, type == pagetype::kGam ? 2 : 3);
      for (std::uint32_t e = 0; e < 8 * kAllocationBitmapBytes; ++e)
        if (bits[4 + e / 8] >> (e % 8) & 1) b.markExtent(e);
      EXPECT_EQ(b.headerRecord(), slotRecord(real, 0)) << c.file;
      EXPECT_EQ(b.bitmapRecord(), bits) << c.file;
    }
  }
}

TEST(AllocationMapPageBuilderTest, FileHeaderRecordHasTheRealShapes) {
  auto folder = corpusFolder();
  if (!folder) GTEST_SKIP() << "corpus folder " << VANTREL_CORPUS_DIR << " is absent";
  struct Case {
    const char* file;
    bool legacy;
  };
  for (const Case& c : {Case{"ahaoouba__sqldata__pubs.mdf", true},
                        Case{"0xHamzaCakmak__Gorsel-Programlama2-sql__Database1.mdf", false}}) {
    // The page's only record runs from its slot to the free-data offset.
    std::vector<std::uint8_t> page = readPage(*folder / c.file, 0);
    std::uint16_t at = u16(&page[8190]);
    std::vector<std::uint8_t> real(page.begin() + at, page.begin() + u16(&page[30]));
    FileHeaderInfo info;
    info.legacy = c.legacy;
    std::vector<std::uint8_t> built = FileHeaderPageBuilder::record(info);
    // Same frame: fixed length, column count, variable count and end offsets.
    ASSERT_GE(real.size(), 16u);
    std::size_t ncol = u16(&real[8]);
    std::size_t varsAt = 10 + (ncol + 7) / 8;
    std::size_t nvar = u16(&real[varsAt]);
    // The logical name's length differs; compare offsets up to it.
    std::size_t compareVars = c.legacy ? nvar : 27;
    std::vector<std::uint8_t> a(real.begin(), real.begin() + static_cast<long>(varsAt + 2 + 2 * compareVars));
    std::vector<std::uint8_t> b(built.begin(), built.begin() + static_cast<long>(varsAt + 2 + 2 * compareVars));
    EXPECT_EQ(a, b) << c.file;
  }
}

}  // namespace
