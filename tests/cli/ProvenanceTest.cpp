// Every result says where it came from: report (text and JSON), the log,
// damage.tsv and the export folders carry the program, the command line,
// the input file with its size and SHA-256, and the times; the hash is the
// one sha256sum gives, also for a file whose end is not a whole page.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "CliTestSupport.h"
#include "common/BuildInfo.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

std::string sha256sumOf(const fs::path& file) {
  std::FILE* pipe = ::popen(("sha256sum '" + file.string() + "'").c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[128] = {};
  const std::size_t n = std::fread(buffer, 1, 64, pipe);
  ::pclose(pipe);
  return std::string(buffer, n);
}

std::string textOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The log is UTF-16LE; its ASCII lines are enough here.
std::string asciiOf(const std::string& utf16) {
  std::string text;
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2)
    if (utf16[i + 1] == 0) text += utf16[i];
  return text;
}

TEST(Provenance, ReportLogDumpAndExportsNameTheProgramTheInputAndItsHash) {
  const fs::path dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-provenance");
  const fs::path db = dir / "demo.mdf";
  std::vector<std::uint8_t> bytes = synth::DatabaseBuilder(synth::demoDatabase()).build().bytes();
  // A tail that is not a whole page: no page read covers it, yet it is
  // part of the file and of its hash.
  bytes.insert(bytes.end(), 100, 0x5A);
  testfiles::writeAll(db, bytes);
  const std::string sha = sha256sumOf(db);
  ASSERT_EQ(sha.size(), 64u);
  const std::string input =
      "\"path\":\"" + db.string() + "\",\"size\":" + std::to_string(bytes.size()) + ",\"sha256\":\"" + sha + "\"";
  const std::string program = std::string("\"version\":\"") + buildVersion() + "\",\"commit\":\"" + buildCommit();

  const clitest::CliResult json = clitest::run({"report", db.string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find(",\"provenance\":{\"program\":\"vantrelsql\"," + program), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(input), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"command\":\"report " + db.string() + " --json\",\"options\":[\"--json\"]"),
            std::string::npos);
  EXPECT_NE(json.out.find("\"started\":\"20"), std::string::npos);
  EXPECT_NE(json.out.find("Z\",\"finished\":\"20"), std::string::npos);

  const clitest::CliResult text = clitest::run({"report", db.string()});
  EXPECT_NE(text.out.find("Provenance:\n  program: vantrelsql "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  input: " + db.string() + " size " + std::to_string(bytes.size()) + " sha256 " + sha),
            std::string::npos)
      << text.out;

  const fs::path logs = dir / "logs";
  fs::create_directories(logs);
  const fs::path out = dir / "dump";
  const clitest::CliResult dump = clitest::run({"dump", db.string(), out.string(), "--log-folder", logs.string()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::string recovery = textOf(out / "recovery.json");
  EXPECT_NE(recovery.find(program), std::string::npos) << recovery;
  EXPECT_NE(recovery.find(input), std::string::npos) << recovery;
  EXPECT_NE(recovery.find("\"counts\":{\"tables\":"), std::string::npos) << recovery;
  const std::string damage = textOf(out / "damage.tsv");
  EXPECT_EQ(damage.rfind("# program: vantrelsql ", 0), 0u) << damage;
  EXPECT_NE(damage.find("# input: " + db.string() + " size " + std::to_string(bytes.size()) + " sha256 " + sha + "\n"),
            std::string::npos);
  EXPECT_NE(damage.find("\nkind\tfile\tpage\t"), std::string::npos);
  std::string log;
  for (const auto& e : fs::directory_iterator(logs)) log += asciiOf(textOf(e.path()));
  EXPECT_NE(log.find("input: " + db.string() + " size " + std::to_string(bytes.size()) + " sha256 " + sha),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("exitStatus: 0"), std::string::npos);

  for (const std::string& command : {std::string("export-csv"), std::string("export-scripts")}) {
    const fs::path folder = dir / command;
    const clitest::CliResult r = clitest::run({command, db.string(), folder.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path file = command == "export-csv" ? folder / "recovery.json" : folder / "demo" / "recovery.json";
    const std::string facts = textOf(file);
    EXPECT_NE(facts.find(input), std::string::npos) << command << ": " << facts;
    EXPECT_NE(facts.find("\"command\":\"" + command + " "), std::string::npos) << facts;
  }
}

}  // namespace
