#include <gtest/gtest.h>

#include <sstream>

#include "common/CollationMap.h"

namespace {

CollationMap parse(const std::string& text) {
  CollationMap map;
  std::istringstream in(text);
  loadCollationMap(in, map);
  return map;
}

TEST(CollationMapTest, ReadsNameIdAndCodePage) {
  CollationMap map = parse("Latin1_General_CI_AS\t53256\t1252\n");
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at(53256), (CollationInfo{u"Latin1_General_CI_AS", 1252}));
}

TEST(CollationMapTest, SkipsLinesThatDoNotFit) {
  struct Case {
    const char* line;
    bool kept;
  };
  const Case cases[] = {
      {"", false},               // empty line
      {"NoTabAtAll", false},     // no tab
      {"Name\t", false},         // nothing after the first tab
      {"Name\t53256", false},    // one tab and a number only
      {"Name\t\t936", true},     // two tabs: id 0, code page 936
      {"Name\tabc\txyz", true},  // non-numeric fields read as 0
  };
  for (const Case& c : cases) {
    CollationMap map = parse(std::string(c.line) + "\n");
    EXPECT_EQ(map.size(), c.kept ? 1u : 0u) << c.line;
  }
  EXPECT_EQ(parse("Name\t\t936\n").at(0), (CollationInfo{u"Name", 936}));
  EXPECT_EQ(parse("Name\tabc\txyz\n").at(0), (CollationInfo{u"Name", 0}));
}

TEST(CollationMapTest, LaterLineWinsAndNamesKeepTrailingSpaces) {
  CollationMap map = parse("First\t7\t1250\r\nSecond  \t7\t1251\r\n");
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at(7), (CollationInfo{u"Second  ", 1251}));
}

TEST(CollationMapTest, DecimalReadingStopsAtFirstNonDigitAndSignExtends) {
  CollationMap map = parse("A\t  +12x\t936 CP\nB\t-5\t1252\nC\t4294967295\t1\n");
  EXPECT_EQ(map.at(12).codePage, 936);
  EXPECT_EQ(map.at(-5).name, u"B");
  // An id that only fits in 32 bits unsigned wraps and is sign-extended.
  EXPECT_EQ(map.at(-1).name, u"C");
}

TEST(CollationMapTest, MissingFileLeavesMapEmpty) {
  CollationMap map;
  loadCollationMap(std::filesystem::path("/nonexistent/collation.txt"), map);
  EXPECT_TRUE(map.empty());
}

}  // namespace
