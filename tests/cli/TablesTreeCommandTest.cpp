// vantrelsql-cli tables FILE --tree: the object tree as the desktop program
// draws it.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliCommands.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

std::string lineOf(const std::string& out, const std::string& text) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return line;
  return {};
}

TEST(TablesTreeCommand, PrintsGroupsInDisplayOrderWithBoldTablesMarked) {
  synth::DatabaseDescription d;
  synth::TableDescription full;
  full.name = u"Zebra";
  synth::ColumnDescription id;
  id.name = u"id";
  full.columns = {id};
  full.rows = {{synth::SqlValue::of(u"1")}};
  synth::TableDescription lost = full;
  lost.name = u"Apple";
  d.tables = {full, lost};
  d.damage = {{u"Apple", 0, synth::PageDamage::kZeroed}};  // no data page left
  for (const char16_t* name : {u"pb", u"pc", u"pa"}) {
    synth::ModuleDescription m;
    m.name = name;
    m.kind = synth::ModuleKind::kProcedure;
    m.text = u"CREATE PROCEDURE " + std::u16string(name) + u" AS SELECT 1";
    d.modules.push_back(m);
  }
  auto dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "cli-tree", "tree");
  synth::DatabaseBuilder builder(d);
  ASSERT_TRUE(builder.build().writeTo(dir / "db.mdf"));

  const std::string path = (dir / "db.mdf").string();
  std::vector<const char*> argv = {"vantrelsql-cli", "tables", path.c_str(), "--tree"};
  std::ostringstream out, err;
  ASSERT_EQ(runCli(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
  const std::string text = out.str();
  EXPECT_EQ(text.rfind(path + "\n", 0), 0u) << text;  // the root first, unindented
  // Group order, procedures sorted, user tables sorted, bold marked.
  std::vector<std::string> wanted = {
      "  Views\n",           "  Programmability\n", "    Triggers\n", "    Default\n",     "    Store Procedure\n",
      "      pa\n",          "      pb\n",          "      pc\n",     "    Function\n",    "  Tables\n",
      "    System Tables\n", "    User Tables\n",   "      Apple\n",  "        Columns\n", "      Zebra *\n"};
  std::size_t at = 0;
  for (const std::string& w : wanted) {
    const std::size_t found = text.find(w, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << w << text;
    at = found + w.size();
  }
  EXPECT_EQ(lineOf(text, "Apple"), "      Apple");
}

TEST(TablesTreeCommand, RefusesExtraWords) {
  std::vector<const char*> argv = {"vantrelsql-cli", "tables", "a.mdf", "b.mdf", "--tree"};
  std::ostringstream out, err;
  EXPECT_EQ(runCli(static_cast<int>(argv.size()), argv.data(), out, err), 2);
  EXPECT_NE(err.str().find("tables FILE [--tree]"), std::string::npos);
}

}  // namespace
