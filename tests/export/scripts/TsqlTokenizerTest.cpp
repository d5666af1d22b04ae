// The checker itself must find the faults it is used to rule out.

#include <gtest/gtest.h>

#include "TsqlTokenizer.h"

namespace {

TEST(TsqlTokenizer, FindsUnclosedPieces) {
  struct Case {
    const char16_t* script;
    std::size_t problems;
  } cases[] = {
      {u"insert into [a]]b] values( 1,N'it''s')\r\nGO\r\n", 0},
      {u"PRINT  ' x' \r\nuse [$(DBNAME)]\r\n go \r\n:r \"Tables\\a\\a.sql\"\r\n", 0},
      {u"/* a /* nested */ b */ select ')' -- it's\r\n", 0},
      {u"insert into [a]b] values( 1)", 1},        // unescaped "]"
      {u"insert into a values( 'it's')", 2},       // open literal and bracket
      {u"insert into a values( 1,\r\nGO\r\n", 2},  // cut statement: open bracket, trailing comma
      {u"select 1)", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tsql::checkScript(c.script).size(), c.problems) << std::u16string(c.script).size();
}

}  // namespace
