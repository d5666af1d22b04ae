#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "common/CKelvraTarnwellProjApp.h"

namespace {

CliOptions parse(std::vector<const char*> args, CKelvraTarnwellProjApp& app) {
  args.insert(args.begin(), "vantrelsql-cli");
  return parseCliOptions(static_cast<int>(args.size()), args.data(), app);
}

TEST(CliOptionsTest, GlobalOptionsGoIntoRunWideState) {
  CKelvraTarnwellProjApp app;
  app.collationMap[53256] = {u"Latin1_General_CI_AS", 1252};
  CliOptions o = parse({"--mode", "advanced", "info", "db.mdf", "--show-deleted", "--deep-scan", "--collation",
                        "Latin1_General_CI_AS", "--log-folder", "/tmp/logs", "--json"},
                       app);
  EXPECT_TRUE(o.error.empty()) << o.error;
  EXPECT_EQ(o.command, "info");
  EXPECT_EQ(o.args, std::vector<std::string>{"db.mdf"});
  EXPECT_TRUE(o.json);
  EXPECT_EQ(app.recoveryMode, 2);
  EXPECT_EQ(app.showDeletedRecords, 1);
  EXPECT_EQ(app.deepScanDeletedRecords, 1);
  EXPECT_EQ(app.autoDetectCharset, 0);
  EXPECT_EQ(app.chosenCollationId, 53256);
  EXPECT_EQ(app.logFolder, u"/tmp/logs");
}

TEST(CliOptionsTest, MalformedOptionsAreReported) {
  struct Case {
    std::vector<const char*> args;
    const char* fragment;
  };
  const Case cases[] = {
      {{"--mode", "fast"}, "--mode takes"},
      {{"--collation", "No_Such_Collation"}, "unknown collation"},
      {{"--log-folder"}, "needs"},
      {{"--ansi-codepage", "12x"}, "--ansi-codepage"},
  };
  for (const Case& c : cases) {
    CKelvraTarnwellProjApp app;
    CliOptions o = parse(c.args, app);
    EXPECT_NE(o.error.find(c.fragment), std::string::npos) << o.error;
  }
}

TEST(CliOptionsTest, HelpVersionAndUnknownCommand) {
  std::ostringstream out, err;
  const char* help[] = {"vantrelsql-cli", "--help"};
  EXPECT_EQ(runCli(2, help, out, err), 0);
  EXPECT_NE(out.str().find("--mode standard|advanced"), std::string::npos);
  const char* version[] = {"vantrelsql-cli", "--version"};
  EXPECT_EQ(runCli(2, version, out, err), 0);
  EXPECT_NE(out.str().find("10.3"), std::string::npos);
  const char* unknown[] = {"vantrelsql-cli", "frobnicate"};
  EXPECT_EQ(runCli(2, unknown, out, err), 2);
  EXPECT_NE(err.str().find("unknown command"), std::string::npos);
}

}  // namespace
