// The connection test's provider search against a recording data-access
// layer: lines, boxes, statements, the provider kept, and one login time-out
// for providers on the same driver.

#include <gtest/gtest.h>

#include "RecordingDataAccess.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "export/database/ProviderSearch.h"

namespace {

using Call = RecordingDataAccess::Call;
using Lines = std::vector<std::u16string>;

struct Search {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui{&app};
  RecordingDataAccess access;
  Lines log;
  ProviderSearchResult result;

  void run(ProviderSearchRequest request) {
    const ProviderDrivers drivers = ProviderDrivers::defaults(access.drivers);
    result = FindProvider(
        request, access, drivers, [this](const std::u16string& l) { log.push_back(l); }, app, ui);
  }
};

ProviderSearchRequest request(std::u16string database = u"Shop") {
  ProviderSearchRequest r;
  r.server = u"db1";
  r.database = std::move(database);
  r.user = u"sa";
  r.password = u"pw";
  return r;
}

TEST(ProviderSearch, FirstProviderThatConnectsIsKept) {
  Search s;
  s.run(request(u"a]b"));
  EXPECT_TRUE(s.result.connected);
  EXPECT_EQ(s.log, (Lines{u"Opening Connection using SqlServer authentication ....", u"Connection is successful",
                          u"creating Database.....", u"Database created.", u"Deleting Created Database.....",
                          u"Database deleted..", u"Connection is successful", u"Closing Connection.....",
                          u"Connection Closed.", u"Connection Established with SQLNCLI Provider."}));
  const auto executed = s.access.callsOf("execute");
  ASSERT_EQ(executed.size(), 2u);
  EXPECT_EQ(executed[0].text, u"create database [a]]b]");
  EXPECT_EQ(executed[1].text, u"DROP database [a]]b]");
  EXPECT_EQ(s.app.exportOptions.provider, u"SQLNCLI");
  ASSERT_EQ(s.ui.eventsOf("info").size(), 1u);
  EXPECT_EQ(s.ui.eventsOf("info")[0].text,
            u"Database connection established successfully with SQLNCLI Provider, click \"OK\" button to continue "
            u"the saving process.");
  EXPECT_EQ(s.app.processRunning.load(), 0);
}

TEST(ProviderSearch, ExistingDatabaseIsOnlyUsed) {
  Search s;
  s.app.exportOptions.useExistingDatabase = true;
  ProviderSearchRequest r = request();
  r.user.clear();
  s.run(r);
  EXPECT_EQ(s.log, (Lines{u"Opening Connection using windows authentication....", u"Connection is successful",
                          u"Opening Existing Database.....", u"Existing Database Open successfully.",
                          u"Connection is successful", u"Closing Connection.....", u"Connection Closed.",
                          u"Connection Established with SQLNCLI Provider."}));
  EXPECT_EQ(s.access.callsOf("execute").at(0).text, u"use [Shop]");
  EXPECT_TRUE(s.access.callsOf("open").at(0).user.empty());
}

TEST(ProviderSearch, DeadServerCostsOneAttemptPerDriver) {
  Search s;
  s.access.answer = [](const Call& c) {
    if (c.what == "open") return DbError::of(DbErrorCode::Other, u"Unable to connect", u"08001");
    return DbError::ok();
  };
  s.run(request());
  EXPECT_FALSE(s.result.connected);
  // Four providers on FreeTDS: one connection attempt, four sets of lines.
  EXPECT_EQ(s.access.callsOf("open").size(), 1u);
  const Lines attempt = {u"Opening Connection using SqlServer authentication ....", u"Connection is Failed",
                         u"Unable to connect\r\n"};
  Lines expected;
  for (const char16_t* name : {u"SQLNCLI", u"SQLNCLI10", u"SQLNCLI11", u"SQLOLEDB"}) {
    expected.insert(expected.end(), attempt.begin(), attempt.end());
    expected.push_back(u"Connection failed with " + std::u16string(name) + u" ...");
  }
  const std::u16string final =
      u"Connection could not be Established. Contact support team at " + kSupportAddress + u" .";
  expected.push_back(final);
  EXPECT_EQ(s.log, expected);
  EXPECT_EQ(s.ui.eventsOf("error").size(), 4u);
  EXPECT_EQ(s.ui.eventsOf("info").at(0).text, final);
  // A failed test still leaves a provider for the export.
  EXPECT_EQ(s.app.exportOptions.provider, u"sqloledb");
  EXPECT_EQ(s.result.lastError, u"Unable to connect\r\n");
}

TEST(ProviderSearch, MissingDriverFallsToTheNextProvider) {
  Search s;
  s.access.drivers = {u"FreeTDS", kMicrosoftDriver18};
  s.access.answer = [](const Call& c) {
    if (c.what == "open" && c.text.find(u"ODBC Driver 18") != std::u16string::npos)
      return DbError::of(DbErrorCode::ProviderNotFound, u"Can't open lib", u"01000");
    return DbError::ok();
  };
  s.run(request());
  EXPECT_TRUE(s.result.connected);
  EXPECT_EQ(s.app.exportOptions.provider, u"SQLNCLI10");
  EXPECT_EQ(s.log.back(), u"Connection Established with SQLNCLI10 Provider.");
  EXPECT_NE(std::find(s.log.begin(), s.log.end(), u"Connection failed with SQLNCLI ..."), s.log.end());
}

TEST(ProviderSearch, ServerAndDatabaseAreMandatory) {
  for (const auto& [server, database] : {std::pair<std::u16string, std::u16string>{u"", u"d"}, {u"s", u""}}) {
    Search s;
    ProviderSearchRequest r = request(database);
    r.server = server;
    s.run(r);
    EXPECT_FALSE(s.result.ran);
    EXPECT_TRUE(s.access.calls().empty());
    EXPECT_TRUE(s.log.empty());
    EXPECT_EQ(s.ui.eventsOf("info").at(0).text,
              u"Please Select Sql Server or give Database name or select Provider name to create Database, all "
              u"fields are mandatory ");
  }
}

}  // namespace
