#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "testing/StreamAllocator.h"
#include "testing/TestFiles.h"

using namespace synth;

namespace {

namespace fs = std::filesystem;

struct Page {
  std::vector<std::uint8_t> b = std::vector<std::uint8_t>(kPageSize);
  std::uint8_t type() const { return b[1]; }
  std::uint32_t u32(std::size_t at) const {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  std::uint32_t next() const { return u32(16); }
  std::uint32_t prev() const { return u32(8); }
  std::uint32_t self() const { return u32(32); }
};

Page readPage(const fs::path& file, std::uint32_t n) {
  Page p;
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(std::uint64_t(n) * kPageSize));
  in.read(reinterpret_cast<char*>(p.b.data()), kPageSize);
  return p;
}

std::uint8_t pfsByte(const fs::path& file, std::uint32_t page) {
  const std::uint32_t interval = page / kPfsPagesCovered;
  const Page pfs = readPage(file, interval == 0 ? 1 : interval * kPfsPagesCovered);
  return pfs.b[100 + page % kPfsPagesCovered];
}

// Two units filling a file of more than one GAM interval (4 GB, sparse:
// only the map pages are written), their extents interleaved.
class StreamAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "stream-allocator", "maps");
    file_ = folder_ / "maps.mdf";
    PageStreamFile out;
    ASSERT_TRUE(out.open(file_));
    StreamAllocator alloc(out);
    const std::size_t a = alloc.newUnit(allocUnitId(256, 0x51));
    const std::size_t b = alloc.newUnit(allocUnitId(256, 0x52));
    while (pagesA_.size() + pagesB_.size() < kIntervalPages + 20000) {
      for (int i = 0; i < 40; ++i) pagesA_.push_back(alloc.allocate(a));
      for (int i = 0; i < 3; ++i) pagesB_.push_back(alloc.allocate(b));
    }
    // A page of A written with fullness bits long after its PFS interval.
    alloc.finished(pagesA_[5], pfs::kGhostRecords | 2);
    firstIamA_ = alloc.firstIamOf(a);
    firstIamB_ = alloc.firstIamOf(b);
    usedA_ = alloc.usedPagesOf(a);
    alloc.finish();
    pageCount_ = alloc.pageCount();
    ASSERT_TRUE(out.finish(pageCount_));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // The pages an IAM chain names, walked as a reader walks it.
  std::vector<std::uint32_t> chainPages(std::uint32_t first, std::vector<std::uint32_t>& iams) const {
    std::vector<std::uint32_t> pages;
    std::uint32_t prev = 0;
    for (std::uint32_t at = first; at != 0;) {
      const Page iam = readPage(file_, at);
      EXPECT_EQ(iam.type(), 10) << at;
      EXPECT_EQ(iam.self(), at);
      EXPECT_EQ(iam.prev(), prev);
      iams.push_back(at);
      const std::uint32_t start = iam.u32(96 + 4 + 36);  // the header record's start page
      for (std::size_t byte = 0; byte < kAllocationBitmapBytes; ++byte)
        for (int bit = 0; bit < 8; ++bit)
          if (iam.b[190 + 4 + byte] >> bit & 1)
            for (std::uint32_t k = 0; k < 8; ++k)
              pages.push_back(start + static_cast<std::uint32_t>(8 * (8 * byte + std::size_t(bit))) + k);
      prev = at;
      at = iam.next();
      if (iams.size() > 10) break;
    }
    return pages;
  }

  fs::path folder_, file_;
  std::vector<std::uint32_t> pagesA_, pagesB_;
  std::uint32_t firstIamA_ = 0, firstIamB_ = 0, pageCount_ = 0;
  std::uint64_t usedA_ = 0;
};

TEST_F(StreamAllocatorTest, IamChainsNameExactlyTheExtentsOfTheirUnitAcrossIntervals) {
  ASSERT_GT(pageCount_, kIntervalPages);
  std::vector<std::uint32_t> iamsA, iamsB;
  const std::vector<std::uint32_t> listedA = chainPages(firstIamA_, iamsA);
  const std::vector<std::uint32_t> listedB = chainPages(firstIamB_, iamsB);
  // One IAM page per interval the unit reaches, chained both ways.
  EXPECT_EQ(iamsA.size(), 2u);
  EXPECT_EQ(iamsB.size(), 2u);
  EXPECT_EQ(usedA_, pagesA_.size() + iamsA.size());
  // Every page handed out is named, and each extent belongs to one unit:
  // what the chain names beyond the pages handed out is the rest of the
  // unit's last extent.
  const std::set<std::uint32_t> a(listedA.begin(), listedA.end()), b(listedB.begin(), listedB.end());
  for (std::uint32_t p : pagesA_) ASSERT_TRUE(a.count(p)) << p;
  for (std::uint32_t p : pagesB_) ASSERT_TRUE(b.count(p)) << p;
  EXPECT_LT(a.size() - pagesA_.size(), 8u);
  EXPECT_LT(b.size() - pagesB_.size(), 8u);
  for (std::uint32_t p : a) ASSERT_FALSE(b.count(p)) << p;
}

TEST_F(StreamAllocatorTest, FixedPagesSitWhereEveryIntervalNeedsThem) {
  std::set<std::uint32_t> handedOut(pagesA_.begin(), pagesA_.end());
  handedOut.insert(pagesB_.begin(), pagesB_.end());
  ASSERT_EQ(handedOut.size(), pagesA_.size() + pagesB_.size()) << "a page handed out twice";
  for (std::uint32_t n = kPfsPagesCovered; n < pageCount_; n += kPfsPagesCovered) {
    EXPECT_EQ(readPage(file_, n).type(), 11) << n;
    EXPECT_FALSE(handedOut.count(n));
  }
  EXPECT_EQ(readPage(file_, 1).type(), 11);
  // GAM, SGAM, DIFF and ML: pages 2, 3, 6 and 7 of the file, then the
  // first two and pages 6 and 7 of each later interval.
  const std::pair<std::uint32_t, std::uint8_t> maps[] = {{2, 8},
                                                         {3, 9},
                                                         {6, 16},
                                                         {7, 17},
                                                         {kIntervalPages, 8},
                                                         {kIntervalPages + 1, 9},
                                                         {kIntervalPages + 6, 16},
                                                         {kIntervalPages + 7, 17}};
  for (const auto& [at, type] : maps) {
    EXPECT_EQ(readPage(file_, at).type(), type) << at;
    EXPECT_EQ(readPage(file_, at).self(), at);
    EXPECT_FALSE(handedOut.count(at));
  }
  // GAM: every extent of the file is taken, the ones after it are free.
  for (std::uint32_t interval = 0; interval < 2; ++interval) {
    const Page gam = readPage(file_, interval == 0 ? 2 : kIntervalPages);
    const std::uint32_t firstExtent = interval * kIntervalPages / 8;
    for (std::uint32_t e = 0; e < 63904; e += 97) {
      const bool free = gam.b[194 + e / 8] >> (e % 8) & 1;
      EXPECT_EQ(free, (firstExtent + e) * 8 >= pageCount_) << "extent " << firstExtent + e;
    }
  }
}

TEST_F(StreamAllocatorTest, PfsMarksPagesAllocatedAndTakesLateBits) {
  for (std::size_t i = 0; i < pagesA_.size(); i += 997) {
    if (i == 5) continue;
    EXPECT_EQ(pfsByte(file_, pagesA_[i]), pfs::kAllocated) << pagesA_[i];
  }
  EXPECT_EQ(pfsByte(file_, pagesA_[5]), pfs::kAllocated | pfs::kGhostRecords | 2);
  EXPECT_EQ(pfsByte(file_, pagesB_.back()), pfs::kAllocated);
  EXPECT_EQ(pfsByte(file_, firstIamA_), pfs::kAllocated | pfs::kMixedExtent | pfs::kIamPage);
  EXPECT_EQ(pfsByte(file_, 9), pfs::kAllocated | pfs::kFull);
  // The rest of the unit's last extent was never handed out.
  const std::uint32_t last = std::max(pagesA_.back(), pagesB_.back());
  if (last % 8 != 7) {
    EXPECT_EQ(pfsByte(file_, last + 1), 0);
  }
}

}  // namespace
