// How recovered names reach statements and the file system.

#include <gtest/gtest.h>

#include "common/WideText.h"
#include "export/scripts/ScriptExport.h"
#include "export/scripts/SqlNames.h"

namespace {

TEST(SqlNames, BracketsDoubleEveryClosingBracket) {
  EXPECT_EQ(bracketed(u"Orders"), u"[Orders]");
  EXPECT_EQ(bracketed(u"a]b]]"), u"[a]]b]]]]]");
  EXPECT_EQ(bracketed(u"[x"), u"[[x]");
  EXPECT_EQ(quotedBody(u"O'Brien''"), u"O''Brien''''");
}

TEST(SqlNames, FileNamesStayInsideTheirFolder) {
  struct Case {
    std::u16string name;
    std::u16string file;
  } cases[] = {
      {u"Orders", u"Orders"},
      {u"we]ird name", u"we]ird name"},
      {u"a/b", u"a_b"},
      {u"a\\b", u"a_b"},
      {u"..", u"__"},
      {u".", u"_"},
      {u"", u"_"},
      {u"...", u"___"},
      {u"../../etc", u"______etc"},
      {u"a..b", u"a__b"},
      {u"x.y", u"x.y"},
      {u"tab\there", u"tab_here"},
      {std::u16string(u"nul\0x", 5), u"nul_x"},
      {u"cr\r\nlf\x1F\x7F", u"cr__lf__"},
      {u"w:*?\"<>|", u"w_______"},
      {u"王表", u"王表"},
      // Names Windows keeps for devices or cuts at the end.
      {u"CON", u"CON_"},
      {u"nul.txt", u"nul_.txt"},
      {u"Com7", u"Com7_"},
      {u"LPT0", u"LPT0"},
      {u"CONSOLE", u"CONSOLE"},
      {u"trail. ", u"trail__"},
  };
  for (const Case& c : cases) EXPECT_EQ(safeFileName(c.name), c.file) << wide::toUtf8(c.name);
}

TEST(SqlNames, CleanDatabaseName) {
  EXPECT_EQ(CleanDatabaseName(u"C:\\data\\My-Db 1.mdf"), u"MyDb1");
  EXPECT_EQ(CleanDatabaseName(u"/srv/sql/Shop.MDF"), u"Shop");
  EXPECT_EQ(CleanDatabaseName(u"x.mdf.bak"), u"x.bak");
  EXPECT_EQ(CleanDatabaseName(u"D:\\数据\\王-库 1.mdf"), u"王库1");
  EXPECT_TRUE(hasUnitAbove255(u"王库1"));
  EXPECT_FALSE(hasUnitAbove255(u"Caf\u00E9"));
}

}  // namespace
