// Connection strings for both authentications and every use, and hostile
// server, database and user names: none adds or changes an attribute.

#include <gtest/gtest.h>

#include "OdbcConnectionStringParser.h"
#include "common/WideText.h"
#include "export/database/ConnectionStrings.h"
#include "export/database/OdbcConnectionString.h"
#include "export/database/SecretText.h"

namespace {

using Attributes = std::vector<std::pair<std::u16string, std::u16string>>;

const std::u16string kHostile[] = {
    u"srv'x",      u"srv;Trusted_Connection=no", u"srv};UID={sa", u"a]b", u"k=v", u"{braced}", u"}}}", u"x;PWD=1;",
    u"名前 ;=}{'",
};

TEST(ConnectionStrings, QuotingDoublesClosingBraces) {
  EXPECT_EQ(odbcQuoted(u"a}b"), u"{a}}b}");
  EXPECT_EQ(odbcQuoted(u""), u"{}");
  EXPECT_EQ(odbcAttribute(u"Server", u"x;y"), u"Server={x;y};");
  EXPECT_EQ(odbcQuoted(std::u16string(u"a\0b", 3)), u"{ab}");
}

TEST(ConnectionStrings, EachUseAndAuthentication) {
  const OdbcDriverChoice tds = ProviderDrivers::single(u"FreeTDS").driverFor(u"SQLNCLI");
  const OdbcDriverChoice ms{kMicrosoftDriver18, {}};
  const struct {
    OdbcDriverChoice driver;
    ConnectionUse use;
    bool sql;
    const char16_t* expected;
  } cases[] = {
      {tds, ConnectionUse::ServerLevel, false,
       u"Driver={FreeTDS};Server={db1};Trusted_Connection={yes};TDS_Version={7.4};"},
      {tds, ConnectionUse::ServerLevel, true, u"Driver={FreeTDS};Server={db1};TDS_Version={7.4};"},
      {tds, ConnectionUse::TableCreation, true, u"Driver={FreeTDS};Server={db1};Database={Shop};TDS_Version={7.4};"},
      {tds, ConnectionUse::SingleStatement, false,
       u"Driver={FreeTDS};Server={db1};Database={Shop};Trusted_Connection={yes};TDS_Version={7.4};"},
      {ms, ConnectionUse::KeysAndModules, true,
       u"Driver={ODBC Driver 18 for SQL Server};Server={db1};Database={Shop};"},
      {ms, ConnectionUse::ServerLevel, false,
       u"Driver={ODBC Driver 18 for SQL Server};Server={db1};Trusted_Connection={yes};"},
  };
  for (const auto& c : cases) EXPECT_EQ(odbcConnectionString(c.driver, c.use, {u"db1", u"Shop", c.sql}), c.expected);
}

TEST(ConnectionStrings, FreeTdsGetsThePortAsItsOwnAttribute) {
  const OdbcDriverChoice tds = ProviderDrivers::single(u"FreeTDS").driverFor(u"SQLNCLI");
  EXPECT_EQ(odbcConnectionString(tds, ConnectionUse::ServerLevel, {u"tcp:10.0.0.5,1433", u"", true}),
            u"Driver={FreeTDS};Server={10.0.0.5};Port={1433};TDS_Version={7.4};");
  EXPECT_EQ(odbcConnectionString(tds, ConnectionUse::ServerLevel, {u"host\\SQLEXPRESS", u"", true}),
            u"Driver={FreeTDS};Server={host\\SQLEXPRESS};TDS_Version={7.4};");
  // Microsoft's driver reads "host,port" itself.
  EXPECT_EQ(odbcConnectionString({kMicrosoftDriver17, {}}, ConnectionUse::ServerLevel, {u"h,1500", u"", true}),
            u"Driver={ODBC Driver 17 for SQL Server};Server={h,1500};");
  // A comma that is no port stays in the host.
  EXPECT_EQ(splitServerAddress(u"a,b").host, u"a,b");
  EXPECT_EQ(splitServerAddress(u"a,b").port, u"");
}

TEST(ConnectionStrings, HostileNamesAddNoAttribute) {
  for (const OdbcDriverChoice& driver :
       {ProviderDrivers::single(u"FreeTDS").driverFor(u"sqloledb"), OdbcDriverChoice{kMicrosoftDriver18, {}}}) {
    for (const std::u16string& name : kHostile) {
      for (bool sql : {false, true}) {
        for (ConnectionUse use : {ConnectionUse::ServerLevel, ConnectionUse::TableCreation}) {
          const std::u16string text = odbcConnectionString(driver, use, {name, name, sql});
          const Attributes parsed = odbctest::parseConnectionString(text);
          std::vector<std::u16string> keys;
          for (const auto& [k, v] : parsed) keys.push_back(k);
          std::vector<std::u16string> expected = {u"Driver", u"Server"};
          if (use != ConnectionUse::ServerLevel) expected.push_back(u"Database");
          if (!sql) expected.push_back(u"Trusted_Connection");
          if (driver.isFreeTds()) expected.push_back(u"TDS_Version");
          EXPECT_EQ(keys, expected) << wide::toUtf8(text);
          EXPECT_EQ(parsed[1].second, name) << wide::toUtf8(text);
          if (use != ConnectionUse::ServerLevel) {
            EXPECT_EQ(parsed[2].second, name) << wide::toUtf8(text);
          }
        }
      }
    }
  }
}

TEST(ConnectionStrings, PasswordIsScrubbedAsTypedAndAsQuoted) {
  EXPECT_EQ(scrubSecret(u"login failed for PWD={p}}w}; p}w", u"p}w"), u"login failed for PWD=********; ********");
  EXPECT_EQ(scrubSecret(u"nothing here", u""), u"nothing here");
  std::u16string secret = u"abc";
  wipeSecret(secret);
  EXPECT_TRUE(secret.empty());
}

TEST(ProviderDrivers, DefaultsFollowTheInstalledDrivers) {
  const ProviderDrivers onlyTds = ProviderDrivers::defaults({u"FreeTDS", u"SQLite3"});
  for (const std::u16string& p : providerNames()) EXPECT_EQ(onlyTds.driverFor(p).driver, u"FreeTDS");
  EXPECT_EQ(onlyTds.driverFor(u"SQLNCLI").attributes.size(), 1u);

  const ProviderDrivers all = ProviderDrivers::defaults({u"FreeTDS", kMicrosoftDriver17, kMicrosoftDriver18});
  EXPECT_EQ(all.driverFor(u"SQLNCLI").driver, kMicrosoftDriver18);
  EXPECT_EQ(all.driverFor(u"SQLNCLI10").driver, kMicrosoftDriver17);
  EXPECT_EQ(all.driverFor(u"SQLNCLI11").driver, u"FreeTDS");
  EXPECT_EQ(all.driverFor(u"sqloledb").driver, u"FreeTDS");
  EXPECT_TRUE(all.driverFor(u"SQLNCLI").attributes.empty());

  const ProviderDrivers only17 = ProviderDrivers::defaults({kMicrosoftDriver17});
  EXPECT_EQ(only17.driverFor(u"SQLNCLI").driver, kMicrosoftDriver17);
  EXPECT_EQ(only17.driverFor(u"SQLNCLI10").driver, u"FreeTDS");
  EXPECT_EQ(providerDisplayName(u"sqloledb"), u"SQLOLEDB");
  EXPECT_EQ(providerDisplayName(u"SQLNCLI10"), u"SQLNCLI10");
}

}  // namespace
