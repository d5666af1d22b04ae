// The record format parsers on their own: the reason a record is given up,
// and the cursor that carries it.

#include <gtest/gtest.h>

#include <string>

#include "common/ByteCursor.h"
#include "engine/CdRecordParser.h"
#include "engine/FixedVarRecordParser.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ByteCursorTest, KeepsTheFirstFailureAndFailsEveryReadAfterIt) {
  const Bytes b = {1, 2, 3};
  ByteCursor c{ByteView(b)};
  EXPECT_EQ(c.u16("first"), 0x0201);
  EXPECT_FALSE(c.u16("second"));  // one byte left
  EXPECT_STREQ(c.failure(), "second");
  EXPECT_EQ(c.failureOffset(), 2u);
  EXPECT_FALSE(c.u8("third")) << "a cursor that failed never reads on";
  EXPECT_STREQ(c.failure(), "second");
  EXPECT_EQ(ByteView(b).prefix(2).size(), 2u);
  EXPECT_EQ(ByteView(b).prefix(9).size(), 3u);
}

struct BadCase {
  const char* name;
  Bytes record;
  bool cd;
  int room;
  std::string reason;
  int offset;
};

TEST(RecordParsersTest, NameTheFieldTheyCouldNotRead) {
  const CPage_Header header{};
  const RecordReadOptions options{};
  const RecordParseContext ctx{header, options, nullptr};
  const std::vector<BadCase> cases = {
      {"FixedVar: null bitmap of 16 columns past a 7-byte room",
       {0x10, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00},
       false,
       7,
       "null bitmap",
       6},
      {"FixedVar: fixed-data offset cut off", {0x10, 0x00, 0x04}, false, 3, "fixed-data offset", 2},
      {"CD: no column count", {0x01}, true, 1, "column count", 1},
      {"CD: no columns", {0x01, 0x00}, true, 2, "column count out of range", 1},
      {"CD: code 13", {0x01, 0x02, 0xD1}, true, 3, "column descriptor code 13-15, never written", 2},
      {"CD: short data past the room", {0x01, 0x01, 0x05, 0xAA}, true, 4, "short-data region", 3},
  };
  for (const auto& c : cases) {
    CRecord out;
    out.roomLength = static_cast<std::uint16_t>(c.room);
    const ByteView rec = ByteView(c.record).prefix(std::size_t(c.room));
    if (c.cd)
      CdRecordParser::parse(rec, out);
    else
      FixedVarRecordParser::parse(rec, c.record[0], ctx, out);
    EXPECT_TRUE(out.isBad) << c.name;
    ASSERT_NE(out.badReason, nullptr) << c.name;
    EXPECT_EQ(std::string(out.badReason), c.reason) << c.name;
    EXPECT_EQ(out.badOffset, c.offset) << c.name;
  }
}

}  // namespace
