// The manual page vantrelsql-cli(1) is written by hand; these keep it true to
// --help, so that a command or option added to the program without its
// manual entry fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"

namespace {

std::string helpText() {
  std::ostringstream out, err;
  const char* argv[] = {"vantrelsql-cli", "--help"};
  EXPECT_EQ(runCli(2, argv, out, err), 0);
  return out.str();
}

// The man page source as a reader sees its words: roff's escaped hyphens
// made plain and font changes dropped.
std::string manText() {
  std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/packaging/man/vantrelsql-cli.1.in");
  EXPECT_TRUE(in.good()) << "packaging/man/vantrelsql-cli.1.in not found";
  std::ostringstream all;
  all << in.rdbuf();
  std::string text = std::regex_replace(all.str(), std::regex(R"(\\-)"), "-");
  return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

// The commands --help lists: the leading lower-case words of each line
// indented by exactly two spaces under "Commands:" ("info", "snapshot save").
std::vector<std::string> helpCommands(const std::string& help) {
  std::vector<std::string> commands;
  std::istringstream lines(help);
  std::string line;
  bool inCommands = false;
  const std::regex entry(R"(^  ([a-z][a-z-]*(?: [a-z][a-z-]*)*)(?: |$))");
  while (std::getline(lines, line)) {
    if (line == "Commands:") {
      inCommands = true;
    } else if (!line.empty() && line[0] != ' ') {
      inCommands = false;
    } else if (std::smatch m; inCommands && std::regex_search(line, m, entry)) {
      commands.push_back(m[1]);
    }
  }
  return commands;
}

// The terms the man page describes: the first line after each .TP, its
// macro and quotes taken away.
std::vector<std::string> manTerms(const std::string& man) {
  std::vector<std::string> terms;
  std::istringstream lines(man);
  std::string line;
  bool next = false;
  while (std::getline(lines, line)) {
    if (next) {
      std::string term = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ )"), "");
      term.erase(std::remove(term.begin(), term.end(), '"'), term.end());
      terms.push_back(term);
    }
    next = line == ".TP";
  }
  return terms;
}

TEST(ManPageTest, EveryCommandOfTheHelpHasAnEntry) {
  const std::vector<std::string> commands = helpCommands(helpText());
  ASSERT_GE(commands.size(), 10u) << "the help's command list was not found";
  const std::vector<std::string> terms = manTerms(manText());
  for (const std::string& command : commands) {
    bool found = false;
    for (const std::string& term : terms) found = found || term == command || term.rfind(command + " ", 0) == 0;
    EXPECT_TRUE(found) << "vantrelsql-cli(1) has no entry for the command '" << command << "'";
  }
}

TEST(ManPageTest, EveryOptionOfTheHelpIsDescribed) {
  const std::string help = helpText();
  const std::string man = manText();
  std::set<std::string> options;
  const std::regex option(R"(--[a-z][a-z0-9-]*)");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  ASSERT_GE(options.size(), 20u) << "the help's options were not found";
  for (const std::string& name : options) {
    const std::regex word("(^|[^a-z-])" + name + "([^a-z0-9-]|$)");
    EXPECT_TRUE(std::regex_search(man, word)) << "vantrelsql-cli(1) does not describe " << name;
  }
}

}  // namespace
