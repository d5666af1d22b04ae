#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "cli/CliCommands.h"

namespace {

// --version names the version the build was configured with (so it cannot
// fall behind the project's) and the commit the program was built from.
TEST(VersionTest, NamesTheProjectVersionAndTheCommit) {
  std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/CMakeLists.txt");
  std::ostringstream all;
  all << in.rdbuf();
  std::smatch project;
  const std::string lists = all.str();
  ASSERT_TRUE(std::regex_search(lists, project, std::regex(R"(project\(VantrelSQL VERSION ([0-9.]+))")));

  std::ostringstream out, err;
  const char* argv[] = {"vantrelsql-cli", "--version"};
  ASSERT_EQ(runCli(2, argv, out, err), 0);
  const std::regex line("vantrelsql-cli " + std::regex_replace(project[1].str(), std::regex(R"(\.)"), R"(\.)") +
                        R"( \(commit ([0-9a-f]{4,}(-dirty)?|unknown)\)\n)");
  EXPECT_TRUE(std::regex_match(out.str(), line)) << out.str();
}

}  // namespace
