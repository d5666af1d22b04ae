// The records filter: rows holding a text in any field, letter case aside.

#include <gtest/gtest.h>

#include "browse/RowFilter.h"

namespace {

TEST(RowFilter, RowsHoldingTheTextInAnyFieldIgnoringCase) {
  const std::vector<std::vector<std::u16string>> rows = {
      {u"1", u"Anna Schmidt", u"München"},
      {u"2", u"王小明", u"北京"},
      {u"3", u"Иван Петров", u"Москва"},
      {u"4", u"ANNA Larsen", u"Oslo"},
  };
  struct Case {
    std::u16string text;
    std::vector<bool> matches;
    std::size_t count;
  };
  const Case cases[] = {
      {u"", {true, true, true, true}, 4},
      {u"anna", {true, false, false, true}, 2},
      {u"MÜNCHEN", {true, false, false, false}, 1},
      {u"北京", {false, true, false, false}, 1},
      {u"москва", {false, false, true, false}, 1},
      {u"4", {false, false, false, true}, 1},
      {u"nowhere", {false, false, false, false}, 0},
  };
  for (const Case& c : cases) {
    const RowFilterResult r = filterRows(rows, c.text);
    EXPECT_EQ(r.matches, c.matches);
    EXPECT_EQ(r.matchCount, c.count);
  }
}

}  // namespace
