#include <gtest/gtest.h>

#include "common/WideText.h"

namespace {

TEST(WideTextTest, Utf8RoundTripIncludingSurrogatePairs) {
  const std::u16string text = u"A\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(wide::fromUtf8(wide::toUtf8(text)), text);
  EXPECT_EQ(wide::toUtf8(u"\u4e2d"), "\xE4\xB8\xAD");
}

TEST(WideTextTest, InvalidInputBecomesReplacementCharacter) {
  EXPECT_EQ(wide::fromUtf8("a\xFF"
                           "b"),
            u"a\uFFFDb");
  EXPECT_EQ(wide::fromUtf8("\xE4\xB8"), u"\uFFFD\uFFFD");  // truncated sequence
  EXPECT_EQ(wide::fromUtf8("\xC0\x80"), u"\uFFFD");        // overlong
  EXPECT_EQ(wide::toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(WideTextTest, FormatAndNumber) {
  EXPECT_EQ(wide::format("%d-%s", 5, "x"), u"5-x");
  EXPECT_EQ(wide::number(-123456789012LL), u"-123456789012");
}

}  // namespace
