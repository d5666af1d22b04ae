// The server list: the names in a browse answer, and an enumeration over a
// driver that cannot browse ending with the configured data sources only.

#include <gtest/gtest.h>

#include "export/database/CSQLInfoEnumerator.h"
#include "export/database/OdbcDataAccess.h"

namespace {

using Names = std::vector<std::u16string>;

TEST(CSQLInfoEnumerator, NamesOfABrowseAnswer) {
  const struct {
    std::u16string answer;
    Names names;
  } cases[] = {
      {u"SERVER:Server={A,B\\SQLEXPRESS,C};UID:Login ID=?;PWD:Password=?", {u"A", u"B\\SQLEXPRESS", u"C"}},
      {u"SERVER:Server={ A , B ,C };", {u"A", u"B", u"C"}},
      {u"SERVER:Server={A,,B,};", {u"A", u"B"}},
      {u"UID:Login ID=?;PWD:Password=?", {}},
      {u"SERVER:Server=?;", {}},
      {u"SERVER:Server={A,B", {}},
      {u"SERVER:Server={}", {}},
      {std::u16string(u"SERVER:Server={A}\0SERVER:Server={B}", 36), {u"A"}},
      {std::u16string(u"x\0SERVER:Server={A}", 19), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(serverNamesFromBrowseAnswer(c.answer), c.names) << c.answer.size();
}

TEST(CSQLInfoEnumerator, DriverWithoutBrowsingGivesTheDataSources) {
  // Neither a driver name that is not installed nor one that cannot browse
  // hangs or fails: the list is then the configured data sources.
  for (const std::u16string driver : {u"No Such Driver 7", u"SQLite3"}) {
    CSQLInfoEnumerator enumerator;
    Names names = {u"stale"};
    EXPECT_TRUE(enumerator.EnumerateServers(names, driver));
    EXPECT_EQ(names, OdbcDataAccess::dataSources());
    EXPECT_TRUE(enumerator.databaseList.empty());
  }
}

}  // namespace
