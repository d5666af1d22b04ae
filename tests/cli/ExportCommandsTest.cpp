// export-scripts and export-csv end to end on a synthetic data file: the
// options reach the export, and CSV files hold whole tables.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "common/WideText.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace synth;

using clitest::CliResult;
using clitest::run;

ColumnDescription col(std::u16string name, std::uint8_t type, std::int16_t length = 0, bool nullable = true) {
  ColumnDescription c;
  c.name = std::move(name);
  c.type = type;
  c.maxLength = length;
  c.nullable = nullable;
  return c;
}

// "Big" spans several data pages; "Notes" holds the values CSV must quote.
fs::path writeShop(const fs::path& dir) {
  DatabaseDescription d;
  TableDescription big;
  big.name = u"Big";
  big.columns = {col(u"N", xtype::kInt, 0, false)};
  for (int i = 0; i < 1400; ++i) big.rows.push_back({SqlValue::of(wide::number(i))});
  TableDescription notes;
  notes.name = u"Notes";
  notes.columns = {col(u"Id", xtype::kInt, 0, false), col(u"Text, quoted", xtype::kVarChar, 30)};
  notes.indexes = {{u"PK_Notes", {u"Id"}, true, true, true, false}};
  notes.rows = {{SqlValue::of(u"1"), SqlValue::of(u"plain")},
                {SqlValue::of(u"2"), SqlValue::of(u"a,b")},
                {SqlValue::of(u"3"), SqlValue::of(u"say \"hi\"")},
                {SqlValue::of(u"4"), SqlValue::of(u"two\r\nlines")},
                {SqlValue::of(u"5"), SqlValue::null()}};
  d.tables = {big, notes};
  d.modules = {{u"vNotes", ModuleKind::kView, u"CREATE VIEW vNotes AS SELECT Id FROM Notes", u""}};
  DatabaseBuilder builder(d);
  const auto bytes = builder.build().bytes();
  const fs::path file = dir / "shop.mdf";
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::u16string utf16(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = testfiles::readAll(path);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return text;
}

std::size_t count(const std::u16string& text, const std::u16string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::u16string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

TEST(ExportCsvCommand, WritesEveryRowOfEveryTable) {
  const auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-export-csv");
  const fs::path file = writeShop(dir);
  // The desktop program's format; the command line's default is UTF-8.
  const auto r = run({"export-csv", file.string(), (dir / "out").string(), "--encoding", "utf16le", "--null", "NULL"});
  ASSERT_EQ(r.status, 0) << r.err;
  // All rows, not one page.
  std::u16string expectedBig = u"N\r\n";
  for (int i = 0; i < 1400; ++i) expectedBig += wide::number(i) + u"\r\n";
  EXPECT_EQ(utf16(dir / "out" / "Big.csv"), expectedBig);
  EXPECT_EQ(utf16(dir / "out" / "Notes.csv"),
            u"Id,\"Text, quoted\"\r\n1,plain\r\n2,\"a,b\"\r\n3,\"say \"\"hi\"\"\"\r\n4,\"two\r\nlines\"\r\n5,NULL\r\n");
  EXPECT_NE(r.out.find("Big.csv\t1400 rows\n"), std::string::npos) << r.out;

  const auto only = run({"export-csv", file.string(), (dir / "one").string(), "--tables", "Notes"});
  ASSERT_EQ(only.status, 0) << only.err;
  EXPECT_TRUE(fs::exists(dir / "one" / "Notes.csv"));
  EXPECT_FALSE(fs::exists(dir / "one" / "Big.csv"));
  EXPECT_EQ(run({"export-csv", file.string(), (dir / "x").string(), "--tables", "Nope"}).status, 1);
  EXPECT_EQ(run({"export-csv", file.string(), (dir / "x").string(), "--limit", "3"}).status, 2);
}

TEST(ExportScriptsCommand, OptionsReachTheExport) {
  const auto dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, "cli-export-scripts");
  const fs::path file = writeShop(dir);

  // Without lists: every user table and module, rows included.
  auto r = run({"export-scripts", file.string(), (dir / "all").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path all = dir / "all" / "shop";
  EXPECT_TRUE(fs::exists(all / "mainsqlscript.bat"));
  EXPECT_TRUE(fs::exists(all / "Views" / "View0.sql"));
  const std::u16string notes = utf16(all / "Tables" / "Notes" / "Notes.sql");
  EXPECT_NE(notes.find(u"[Text, quoted] varchar(30)"), std::u16string::npos);
  EXPECT_NE(notes.find(u"add constraint [PK_Notes] Primary key"), std::u16string::npos);
  EXPECT_EQ(count(notes, u"insert into [Notes]"), 1u);  // one statement for the page
  // Every row of the multi-page table: one statement per page, rows joined.
  const std::u16string big = utf16(all / "Tables" / "Big" / "Big.sql");
  EXPECT_GT(count(big, u"insert into [Big]"), 1u);
  EXPECT_EQ(count(big, u"insert into [Big]") + count(big, u"),\r\n("), 1400u);

  // A list: only those tables, no modules; the data and key options.
  r = run({"export-scripts", file.string(), (dir / "some").string(), "--tables", "Notes", "--schema-only",
           "--skip-keys", "--all-max"});
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path some = dir / "some" / "shop";
  EXPECT_FALSE(fs::exists(some / "Tables" / "Big"));
  EXPECT_FALSE(fs::exists(some / "Views"));
  const std::u16string schemaOnly = utf16(some / "Tables" / "Notes" / "Notes.sql");
  EXPECT_NE(schemaOnly.find(u"[Text, quoted] varchar(max)"), std::u16string::npos);
  EXPECT_EQ(schemaOnly.find(u"insert into"), std::u16string::npos);
  EXPECT_EQ(schemaOnly.find(u"Alter Table"), std::u16string::npos);

  r = run({"export-scripts", file.string(), (dir / "rows").string(), "--tables", "Notes", "--one-insert-per-row"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count(utf16(dir / "rows" / "shop" / "Tables" / "Notes" / "Notes.sql"), u"insert into [Notes]"), 5u);

  EXPECT_EQ(run({"export-scripts", file.string(), (dir / "x").string(), "--tables", "Nope"}).status, 1);
  EXPECT_EQ(run({"export-scripts", file.string(), (dir / "x").string(), "--bogus"}).status, 2);
  EXPECT_EQ(run({"export-scripts", file.string()}).status, 2);
}

}  // namespace
