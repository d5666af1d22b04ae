#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/DamageReport.h"
#include "engine/IamPage.h"

namespace {

using enginetest::fixedRecord;
using enginetest::minimalFile;
using enginetest::openBytes;

struct IamLayout {
  std::uint32_t pageNumber = 30;
  synth::PageAddress startPage{0, 1};
  std::vector<synth::PageAddress> singles;
  std::optional<std::vector<std::uint8_t>> bitmap;  // nothing: no slot-1 record
  synth::PageAddress next{0, 0};
  std::int32_t objectId = 600;
};

synth::PageBuilder iamPage(const IamLayout& s) {
  synth::PageBuilder b(synth::pagetype::kIam, s.pageNumber);
  b.setObjectId(static_cast<std::uint32_t>(s.objectId), 1);
  b.setNext(s.next.page, s.next.file);
  std::vector<std::uint8_t> header(36, 0);
  synth::putAddress(header, s.startPage);
  for (std::size_t i = 0; i < 8; ++i)
    synth::putAddress(header, i < s.singles.size() ? s.singles[i] : synth::PageAddress{0, 0});
  b.addRecord(fixedRecord(header));
  if (s.bitmap) b.addRecord(fixedRecord(*s.bitmap));
  return b;
}

std::vector<std::int32_t> numbers(const std::vector<PageRef>& refs) {
  std::vector<std::int32_t> out;
  for (const auto& r : refs) out.push_back(r.pageNumber);
  return out;
}

TEST(IamPage, BitmapBitsAreExtentsLeastSignificantFirst) {
  IamLayout s;
  s.bitmap = std::vector<std::uint8_t>(10, 0);
  (*s.bitmap)[3] = 0x05;  // extents 24 and 26
  IamPage iam(iamPage(s).buildVector());
  EXPECT_EQ(iam.extentFlagCount, 80);
  auto ranges = allocatedExtents(iam, 1000);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].firstPage.pageNumber, 192);
  EXPECT_EQ(ranges[0].lastPage.pageNumber, 199);
  EXPECT_EQ(ranges[1].firstPage.pageNumber, 208);
  auto pages = extentPages(ranges[1]);
  EXPECT_EQ(ranges[1].pageCount, 8);
  EXPECT_EQ(numbers(pages), (std::vector<std::int32_t>{208, 209, 210, 211, 212, 213, 214, 215}));
  EXPECT_EQ(pages[0].fileId, 1);
}

TEST(IamPage, MissingBitmapStillGivesTheHeader) {
  IamLayout s;
  s.singles = {{40, 1}, {41, 1}};
  IamPage iam(iamPage(s).buildVector());
  EXPECT_TRUE(iam.headerDecoded);
  EXPECT_EQ(iam.extentFlagCount, 0);
  EXPECT_TRUE(allocatedExtents(iam, 1000).empty());
  EXPECT_EQ(iam.singlePages[0].pageNumber, 40);
  EXPECT_EQ(iam.singlePages[1].pageNumber, 41);
  EXPECT_EQ(iam.singlePages[2].pageNumber, 0);
}

TEST(IamPage, FlagsBeyondTheFileAreIgnored) {
  IamLayout s;
  s.bitmap = std::vector<std::uint8_t>(20, 0xFF);  // 160 extents flagged
  IamPage iam(iamPage(s).buildVector());
  EXPECT_EQ(allocatedExtents(iam, 125).size(), 125u);
}

// The interval comes from the header's startPage, not from where the IAM
// page itself lies.
TEST(IamPage, IntervalBaseIsTheStartPage) {
  struct Case {
    std::uint32_t own;
    synth::PageAddress start;
    std::int32_t firstExtentPage;
    std::int16_t fileId;
  };
  for (auto c : {Case{600000, {511232, 1}, 511232, 1}, Case{30, {511232, 3}, 511232, 3}, Case{600000, {0, 1}, 0, 1}}) {
    IamLayout s;
    s.pageNumber = c.own;
    s.startPage = c.start;
    s.bitmap = std::vector<std::uint8_t>{0x01};
    IamPage iam(iamPage(s).buildVector());
    auto ranges = allocatedExtents(iam, 200000);
    ASSERT_EQ(ranges.size(), 1u) << c.own;
    EXPECT_EQ(ranges[0].firstPage.pageNumber, c.firstExtentPage);
    EXPECT_EQ(ranges[0].firstPage.fileId, c.fileId);
  }
}

TEST(IamPage, BitmapLongerThanTheIntervalIsCut) {
  IamLayout s;
  s.bitmap = std::vector<std::uint8_t>(7990, 0xFF);
  IamPage iam(iamPage(s).buildVector());
  EXPECT_EQ(iam.extentFlagCount, ExtentAllocationMap::kExtentsPerInterval);
}

TEST(IamPage, RecordLengthBeyondThePageGivesNothing) {
  auto bytes = iamPage(IamLayout{}).buildVector();
  bytes[96 + 2] = 0xFF;
  bytes[96 + 3] = 0xFF;  // fixed data would run past the page
  IamPage iam(bytes);
  EXPECT_FALSE(iam.headerDecoded);
}

struct ChainFile {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  std::unique_ptr<DatabaseFile> file;
  explicit ChainFile(const std::vector<IamLayout>& iams, std::uint32_t pages = 200) {
    auto b = minimalFile(pages);
    for (const auto& s : iams) b.addPage(iamPage(s));
    file = openBytes(b.bytes(), ui, app);
  }
};

TEST(IamPage, ChainCollectsSinglesThenExtentsEachPageOnceInsideTheFile) {
  IamLayout s;
  s.singles = {{40, 1}, {0, 1}, {41, 0}, {500, 1}, {42, 1}};
  s.bitmap = std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};  // extent 48: pages 384.. beyond
  s.bitmap->at(0) = 0x20;                                                          // extent 5: 40..47
  ChainFile f({s});
  ASSERT_TRUE(f.file->opened);
  const IamChain chain = iamChainPages(*f.file, PageRef{1, 30});
  EXPECT_EQ(chain.iamPagesRead, 1);
  EXPECT_EQ(numbers(chain.pages), (std::vector<std::int32_t>{40, 42, 41, 43, 44, 45, 46, 47}));
}

TEST(IamPage, ChainFollowsNextPageAndEndsAtZero) {
  IamLayout a, b;
  a.pageNumber = 30;
  a.singles = {{50, 1}};
  a.next = {31, 1};
  b.pageNumber = 31;
  b.singles = {{51, 1}};
  ChainFile f({a, b});
  DamageReport damage;
  EXPECT_EQ(numbers(iamChainPages(*f.file, PageRef{1, 30}, nullptr, &damage).pages),
            (std::vector<std::int32_t>{50, 51}));
  EXPECT_TRUE(damage.empty());
}

TEST(IamPage, ChainThatLoopsIsWalkedOnceAndTheLoopReported) {
  IamLayout a, b;
  a.pageNumber = 30;
  a.singles = {{50, 1}};
  a.next = {31, 1};
  b.pageNumber = 31;
  b.singles = {{51, 1}};
  b.next = {30, 1};
  ChainFile f({a, b});
  DamageReport damage;
  EXPECT_EQ(numbers(iamChainPages(*f.file, PageRef{1, 30}, nullptr, &damage).pages),
            (std::vector<std::int32_t>{50, 51}));
  ASSERT_EQ(damage.entries().size(), 1u);
  EXPECT_EQ(damage.entries()[0].kind, DamageKind::LoopCut);
  EXPECT_EQ(damage.entries()[0].page, 30);
}

TEST(IamPage, UnreadableFirstPageGivesNothingAndIsReported) {
  ChainFile f({});
  DamageReport damage;
  const IamChain far = iamChainPages(*f.file, PageRef{1, 5000}, nullptr, &damage);
  EXPECT_TRUE(far.pages.empty());
  EXPECT_EQ(far.iamPagesRead, 0);
  EXPECT_EQ(damage.count(DamageKind::PageUnreadable), 1u);
  EXPECT_TRUE(iamChainPages(*f.file, PageRef{1, 0}).pages.empty());
}

}  // namespace
