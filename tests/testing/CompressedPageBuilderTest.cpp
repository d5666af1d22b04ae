#include <gtest/gtest.h>

#include <cstring>

#include "HexBytes.h"
#include "testing/CdRecordBuilder.h"
#include "testing/CompressedPageBuilder.h"

using namespace synth;

namespace {

std::vector<std::uint8_t> slice(const PageBytes& p, std::size_t from, std::size_t n) {
  return std::vector<std::uint8_t>(p.begin() + long(from), p.begin() + long(from + n));
}
std::uint16_t slot(const PageBytes& p, std::size_t j) {
  std::uint16_t v;
  std::memcpy(&v, p.data() + 8190 - 2 * j, 2);
  return v;
}

TEST(CompressedPageBuilderTest, WorkedExampleWithAnchorAndDictionary) {
  // c0 int (anchor NULL: not prefix-encoded), c1 varchar(10) (anchor 'val1'),
  // one dictionary entry 'val9' in prefix form.
  const std::uint8_t val1[] = {'v', 'a', 'l', '1'};
  CompressedPageBuilder b(200);
  b.anchor(CdRecordBuilder().null().value(val1).build());
  const std::uint8_t nine[] = {'9'};
  b.dictionaryEntry(prefixed(3, nine));
  const std::uint8_t two[] = {'2'};
  const std::uint8_t x[] = {'x'};
  b.addRecord(CdRecordBuilder().value(cdvalue::integer(1)).empty().build());
  b.addRecord(CdRecordBuilder().value(cdvalue::integer(2)).value(prefixed(3, two)).build());
  b.addRecord(CdRecordBuilder().value(cdvalue::integer(3)).dictionary(0).build());
  b.addRecord(CdRecordBuilder().value(cdvalue::integer(4)).value(prefixed(0, x)).build());
  b.addRecord(CdRecordBuilder().null().value(prefixed(0, {})).build());
  PageBytes p = b.build();

  EXPECT_EQ(p[2] & kTypeFlagPageCompressed, kTypeFlagPageCompressed);
  EXPECT_EQ(slice(p, 96, 20), hexBytes("06 00 00 0E 00 14 00 | 01 02 50 76 61 6C 31 | 01 00 06 00 03 39"));
  const char* rows[] = {"01 02 12 81", "01 02 32 82 03 32", "01 02 C2 83 00", "01 02 32 84 00 78", "01 02 20 00"};
  const std::uint16_t offsets[] = {116, 120, 126, 131, 137};
  for (std::size_t j = 0; j < 5; ++j) {
    std::vector<std::uint8_t> expected = hexBytes(rows[j]);
    EXPECT_EQ(slot(p, j), offsets[j]);
    EXPECT_EQ(slice(p, offsets[j], expected.size()), expected) << j;
  }
}

TEST(CompressedPageBuilderTest, AnchorOnlyFormHasNoDictionaryOffset) {
  const std::uint8_t val1[] = {'v', 'a', 'l', '1'};
  CompressedPageBuilder b(201);
  b.anchor(CdRecordBuilder().null().value(val1).build()).pageModCount(3);
  EXPECT_EQ(b.compressionInfo(), hexBytes("02 0300 0C00 01 02 50 76 61 6C 31"));
  const std::uint8_t row[] = {0x01, 0x02, 0x12, 0x81};
  b.addRecord(row);
  PageBytes p = b.build();
  EXPECT_EQ(slot(p, 0), 96 + 12);
}

TEST(CompressedPageBuilderTest, LongPrefixUsesTheEscapedTwoByteForm) {
  const std::uint8_t s[] = {'z'};
  EXPECT_EQ(prefixed(127, s), hexBytes("7F 7A"));
  EXPECT_EQ(prefixed(140, s), hexBytes("80 8C 7A"));
}

}  // namespace
