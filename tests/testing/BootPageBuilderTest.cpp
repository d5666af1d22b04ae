#include <gtest/gtest.h>

#include <cstring>

#include "testing/BootPageBuilder.h"
#include "testing/DataPageChain.h"

using namespace synth;

namespace {

template <typename T>
T at(const PageBytes& p, std::size_t o) {
  T v;
  std::memcpy(&v, p.data() + o, sizeof v);
  return v;
}

TEST(BootPageBuilderTest, FieldsSitWhereRealBootPagesKeepThem) {
  BootInfo info;
  info.version = 706;
  info.createVersion = 661;
  info.name = u"Shop";
  info.collationId = 53251;
  info.firstAllocUnitPage = {20, 1};
  PageBytes p = BootPageBuilder::page(info).build();
  EXPECT_EQ(p[1], pagetype::kBoot);
  EXPECT_EQ(at<std::uint32_t>(p, 24), 99u);
  EXPECT_EQ(at<std::uint32_t>(p, 32), 9u);
  EXPECT_EQ(at<std::uint16_t>(p, 8190), 96);
  EXPECT_EQ(at<std::uint16_t>(p, 98), 1504);  // as a 2012 boot record
  EXPECT_EQ(at<std::uint16_t>(p, 30), 96 + 1504);
  EXPECT_EQ(at<std::uint16_t>(p, 100), 706);
  EXPECT_EQ(at<std::uint16_t>(p, 102), 661);
  EXPECT_EQ(at<char16_t>(p, 148), u'S');
  EXPECT_EQ(at<char16_t>(p, 154), u'p');
  EXPECT_EQ(at<char16_t>(p, 156), 0);
  EXPECT_EQ(at<std::uint32_t>(p, 488), 53251u);
  EXPECT_EQ(at<std::uint32_t>(p, 612), 20u);
  EXPECT_EQ(at<std::uint16_t>(p, 616), 1);

  info.version = 539;
  EXPECT_EQ(BootPageBuilder::record(info).size(), 552u);
}

TEST(DataPageChainTest, RowsSpillToLinkedPagesOfTheOwner) {
  std::vector<std::vector<std::uint8_t>> rows(5, std::vector<std::uint8_t>(3000, 0x30));
  auto pages = DataPageChain::layOut(DataPageChain::ofAllocationUnit(0x01000000001D0000ull, 3004), rows, 40);
  ASSERT_EQ(pages.size(), 3u);  // two 3000-byte rows per page
  EXPECT_EQ(pages[0].slotCount(), 2u);
  EXPECT_EQ(pages[2].slotCount(), 1u);
  PageBytes mid = pages[1].build();
  EXPECT_EQ(at<std::uint32_t>(mid, 8), 40u);   // prev
  EXPECT_EQ(at<std::uint32_t>(mid, 16), 42u);  // next
  EXPECT_EQ(at<std::uint32_t>(mid, 24), 29u);
  EXPECT_EQ(at<std::uint16_t>(mid, 6), 256);
  EXPECT_EQ(at<std::uint16_t>(mid, 14), 3004);
  EXPECT_EQ(at<std::uint32_t>(pages[0].build(), 8), 0u);
  EXPECT_EQ(at<std::uint32_t>(pages[2].build(), 16), 0u);

  std::vector<std::vector<std::uint8_t>> huge(1, std::vector<std::uint8_t>(9000, 1));
  EXPECT_EQ(DataPageChain::layOut({34, 1, 44}, huge, 10).size(), 1u);  // dropped, no endless page loop
}

}  // namespace
