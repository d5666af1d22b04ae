#include <gtest/gtest.h>

#include <sstream>

#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "common/JsonText.h"
#include "testing/FileBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using clitest::CliResult;
using clitest::run;

// 24 pages numbered in place, a system page at 8 and a boot page at 9 with
// a name that needs escaping in JSON.
fs::path writeDatabase(const fs::path& dir) {
  synth::FileBuilder f;
  f.setMinimumPageCount(24);
  for (std::uint32_t n = 1; n < 24; ++n) f.addPage(synth::PageBuilder(synth::pagetype::kData, n));
  synth::PageBuilder sys(synth::pagetype::kData, 8);
  sys.setObjectId(7, 0);
  f.addPage(sys);
  synth::PageBuilder boot(synth::pagetype::kBoot, 9);
  std::vector<std::uint8_t> v;
  synth::putU16(v, 782);
  boot.writeAt(100, v);
  boot.writeAt(148, synth::utf16le(u"Q\"uote\\d"));
  f.addPage(boot);
  fs::path file = dir / "db.mdf";
  EXPECT_TRUE(f.writeTo(file));
  return file;
}

TEST(InfoCommand, PrintsWhatTheOpenFound) {
  auto dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-info", "text");
  auto file = writeDatabase(dir);
  auto r = run({"info", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Version:         SQL Server 2014\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Database name:   Q\"uote\\d\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Pages:           24\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("System pages:    1\n"), std::string::npos) << r.out;
}

TEST(InfoCommand, JsonIsOneObjectWithEscapedStrings) {
  auto dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-info", "json");
  auto file = writeDatabase(dir);
  auto r = run({"--json", "info", file.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.front(), '{');
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  EXPECT_NE(r.out.find("\"databaseName\":\"Q\\\"uote\\\\d\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"pageCount\":24,\"baseOffset\":0"), std::string::npos) << r.out;
}

TEST(InfoCommand, FailuresGoToStandardErrorWithStatusOne) {
  auto dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-info", "fail");
  testfiles::writeAll(dir / "short.mdf", std::vector<std::uint8_t>(8191, 1));
  auto missing = run({"info", (dir / "missing.mdf").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vantrelsql-cli: " + (dir / "missing.mdf").string() + ": No such file or directory\n");
  EXPECT_TRUE(missing.out.empty());
  // The desktop program's message box texts stay out of the command line.
  auto shortFile = run({"--json", "info", (dir / "short.mdf").string()});
  EXPECT_EQ(shortFile.status, 1);
  EXPECT_EQ(shortFile.err.find("文件不是SQL数据库"), std::string::npos);
  EXPECT_EQ(shortFile.err.rfind("vantrelsql-cli: " + (dir / "short.mdf").string() + ": too short", 0), 0u);
  EXPECT_TRUE(shortFile.out.empty());
}

TEST(PageCommand, PrintsHeaderAndSlots) {
  auto dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-info", "page");
  auto file = writeDatabase(dir);
  auto r = run({"page", file.string(), "9"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  pageId           (1:9)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  lsn              ( 0 : 0 : 0 )\n"), std::string::npos) << r.out;
  EXPECT_EQ(run({"page", file.string(), "99"}).status, 1);
  EXPECT_EQ(run({"page", file.string(), "x"}).status, 2);
  EXPECT_EQ(run({"page", file.string(), "5", "--file-id", "3"}).status, 1);
}

TEST(JsonText, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  EXPECT_EQ(jsonString("Я"), "\"Я\"");
}

}  // namespace
