#include <gtest/gtest.h>

#include "HexBytes.h"
#include "testing/CdRecordBuilder.h"

using namespace synth;

namespace {

TEST(CdRecordBuilderTest, WorkedExampleOfRowCompression) {
  // c1 int 1, c2 int -1, c3 varchar 'abc', c4 int NULL, c5 bit 1.
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  std::vector<std::uint8_t> r =
      CdRecordBuilder().value(cdvalue::integer(1)).value(cdvalue::integer(-1)).value(abc).null().bitOne().build();
  EXPECT_EQ(r, hexBytes("01 05 22 04 1B 81 7F 61 62 63"));
}

TEST(CdRecordBuilderTest, LongValueGoesToTheLongRegion) {
  std::string s = "abcdefghijk";
  std::vector<std::uint8_t> v(s.begin(), s.end());
  std::vector<std::uint8_t> r =
      CdRecordBuilder().value(cdvalue::integer(1)).value(cdvalue::integer(-1)).value(v).null().bitOne().build();
  EXPECT_EQ(r, hexBytes("21 05 22 0A 1B 81 7F 01 0100 0B00 6162636465666768696a6b"));
}

TEST(CdRecordBuilderTest, ComplexLongEntryAndVersionTag) {
  std::vector<std::uint8_t> ptr(16, 0xAB);
  std::vector<std::uint8_t> r =
      CdRecordBuilder().versionTag(std::vector<std::uint8_t>(14, 0xEE)).complexValue(ptr).build();
  std::vector<std::uint8_t> expected = hexBytes("23 01 1A 03 0100 1080");
  expected.insert(expected.end(), ptr.begin(), ptr.end());
  expected.insert(expected.end(), 14, 0xEE);
  EXPECT_EQ(r, expected);
}

TEST(CdRecordBuilderTest, ClusterBytesAppearFrom31ColumnsAndCountTakesTwoBytesFrom128) {
  CdRecordBuilder b;
  for (int i = 0; i < 31; ++i) b.value(cdvalue::integer(i + 1));  // 1-byte values
  std::string s = "0123456789";
  b.value(std::vector<std::uint8_t>(s.begin(), s.end()));  // column 31: long
  std::vector<std::uint8_t> r = b.build();
  // header, count 32, 16 CD bytes, 1 short cluster byte (30 short bytes in cluster 0)
  ASSERT_GT(r.size(), 19u);
  EXPECT_EQ(r[0], 0x21);
  EXPECT_EQ(r[1], 32);
  EXPECT_EQ(r[17], 0xA2);  // column 30 code 2 (low), column 31 code A (high)
  EXPECT_EQ(r[18], 30);    // short bytes of cluster 0
  // long region after 31 short bytes: flag, count 1, end 10, one long cluster byte (0 in cluster 0), data
  std::size_t lr = 19 + 31;
  EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + long(lr), r.begin() + long(lr) + 6), hexBytes("01 0100 0A00 00"));

  CdRecordBuilder wide;
  for (int i = 0; i < 300; ++i) wide.null();
  std::vector<std::uint8_t> w = wide.build();
  EXPECT_EQ(w[1], 0x81);  // 0x80 | (300 >> 8)
  EXPECT_EQ(w[2], 0x2C);  // 300 & 0xFF
}

TEST(CdRecordBuilderTest, IntegerLikeValuesAreBigEndianWithTheTopBitFlipped) {
  struct Case {
    std::int64_t v;
    const char* hex;
  };
  const Case cases[] = {{0, ""},
                        {1, "81"},
                        {-1, "7F"},
                        {127, "FF"},
                        {128, "80 80"},
                        {-128, "00"},
                        {300, "81 2C"},
                        {-129, "7F 7F"},
                        {2147483647, "FF FF FF FF"},
                        {-9223372036854775807LL - 1, "00 00 00 00 00 00 00 00"}};
  for (const Case& c : cases) EXPECT_EQ(cdvalue::integer(c.v), hexBytes(c.hex)) << c.v;
}

TEST(CdRecordBuilderTest, OtherTypeEncodingsMatchPublishedBytes) {
  EXPECT_EQ(cdvalue::datetime(0, 0), hexBytes(""));
  EXPECT_EQ(cdvalue::datetime(1, 0), hexBytes("81 00 00 00 00"));             // 1900-01-02
  EXPECT_EQ(cdvalue::datetime(-53690, 0), hexBytes("7F 2E 46 00 00 00 00"));  // 1753-01-01
  EXPECT_EQ(cdvalue::floatValue(1.0), hexBytes("F0 3F"));
  EXPECT_EQ(cdvalue::vardecimal(false, "12345", 0), hexBytes("C4 03 15 90"));
  EXPECT_EQ(cdvalue::vardecimal(false, "000", 2), hexBytes(""));
  EXPECT_EQ(cdvalue::unicode(u"Gray"), hexBytes("47 72 61 79 10"));
  EXPECT_EQ(cdvalue::unicode(u"AB"), hexBytes("41 42 10"));
  EXPECT_EQ(cdvalue::unicode(u"\u4e2d"), hexBytes("2d 4e"));  // outside Latin-1: UTF-16LE, even length
  const std::uint8_t date[] = {0x5B, 0x95, 0x0A};             // 3 LE bytes
  const std::uint8_t shortDate[] = {0x10, 0x00, 0x00};
  EXPECT_EQ(cdvalue::dropHighZeros(date), hexBytes("5B 95 0A"));
  EXPECT_EQ(cdvalue::dropHighZeros(shortDate), hexBytes("10"));
  const std::uint8_t chars[] = {'a', 'b', ' ', ' '};
  EXPECT_EQ(cdvalue::trimTrailing(chars, ' '), hexBytes("61 62"));
}

}  // namespace
