// Where recovered rows came from, on the demo database (customer 4 is
// deleted): the origin fields of rows, dump and export-csv, the deleted
// counts of the summary lines and the damage report, and the deleted row's
// own statement in the script export.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "export/scripts/TsqlLiteralEvaluator.h"
#include "testing/DatabaseBuilder.h"
#include "testing/DemoDatabase.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::run;

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) out.push_back(part);
  return out;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::u16string utf16File(const fs::path& path) {
  const std::string bytes = readFile(path);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

struct Demo {
  fs::path dir;
  fs::path file;
  std::string customersPage;  // "1:N"
};

Demo writeDemo(const std::string& tag) {
  Demo d;
  d.dir = testfiles::freshFolder(VANTREL_TEST_WORK_DIR, tag);
  d.file = d.dir / "demo.mdf";
  synth::DatabaseBuilder builder(synth::demoDatabase());
  EXPECT_TRUE(builder.build().writeTo(d.file.string()));
  for (const synth::BuiltTable& t : builder.tables())
    if (t.name == u"Customers") d.customersPage = "1:" + std::to_string(t.dataPages.at(0));
  return d;
}

// The lines of an output without the trailing empty one.
std::vector<std::string> lines(const std::string& out) { return split(out, '\n'); }

TEST(RowOriginOfTheDemo, RowsMarkCustomer4DeletedAndKeepTheLiveRows) {
  const Demo demo = writeDemo("cli-origin-rows");
  ASSERT_FALSE(demo.customersPage.empty());
  const CliResult plain = run({"rows", demo.file.string(), "Customers"});
  const CliResult shown = run({"--show-deleted", "rows", demo.file.string(), "Customers"});
  const CliResult origin = run({"--show-deleted", "rows", demo.file.string(), "Customers", "--with-origin"});
  for (const CliResult* r : {&plain, &shown, &origin}) ASSERT_EQ(r->status, 0) << r->err;

  const auto withOrigin = lines(origin.out);
  ASSERT_FALSE(withOrigin.empty());
  // The origin fields lead; without the option the output is as before.
  EXPECT_EQ(withOrigin[0], "_origin\t_page\t_slot\t" + lines(shown.out)[0]);
  std::vector<std::string> stripped, live;
  int slotOf3 = -1, slotOf4 = -1, slotOf5 = -1;
  std::vector<int> slots;
  for (std::size_t i = 1; i < withOrigin.size(); ++i) {
    const auto f = split(withOrigin[i], '\t');
    ASSERT_GE(f.size(), 4u) << withOrigin[i];
    EXPECT_EQ(f[1], demo.customersPage) << withOrigin[i];
    const int slot = std::stoi(f[2]);
    slots.push_back(slot);
    const std::string rest = withOrigin[i].substr(f[0].size() + f[1].size() + f[2].size() + 3);
    stripped.push_back(rest);
    if (f[3] == "3") slotOf3 = slot;
    if (f[3] == "5") slotOf5 = slot;
    if (f[3] == "4") {
      EXPECT_EQ(f[0], "deleted");
      slotOf4 = slot;
    } else {
      EXPECT_EQ(f[0], "live") << withOrigin[i];
      live.push_back(rest);
    }
  }
  const auto shownLines = lines(shown.out);
  EXPECT_EQ(stripped, std::vector<std::string>(shownLines.begin() + 1, shownLines.end()));
  // The live rows are exactly those of a run without deleted rows.
  const auto plainLines = lines(plain.out);
  EXPECT_EQ(live, std::vector<std::string>(plainLines.begin() + 1, plainLines.end()));
  // The ghost keeps its place in key order on the clustered page.
  EXPECT_LT(slotOf3, slotOf4);
  EXPECT_LT(slotOf4, slotOf5);
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end()) << "every row its own slot";

  const CliResult json =
      run({"--show-deleted", "rows", demo.file.string(), "Customers", "--with-origin", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("{\"_origin\":\"deleted\",\"_page\":\"" + demo.customersPage +
                          "\",\"_slot\":" + std::to_string(slotOf4) + ",\"CustomerID\":4,"),
            std::string::npos)
      << json.out;
}

TEST(RowOriginOfTheDemo, SummaryLinesCountTheDeletedRows) {
  const Demo demo = writeDemo("cli-origin-summary");
  const CliResult plainCsv = run({"export-csv", demo.file.string(), (demo.dir / "csv0").string()});
  const CliResult shownCsv =
      run({"--show-deleted", "export-csv", demo.file.string(), (demo.dir / "csv1").string(), "--with-origin"});
  ASSERT_EQ(plainCsv.status, 0) << plainCsv.err;
  ASSERT_EQ(shownCsv.status, 0) << shownCsv.err;
  EXPECT_NE(plainCsv.out.find("Customers.csv\t5 rows\n"), std::string::npos) << plainCsv.out;
  EXPECT_NE(shownCsv.out.find("Customers.csv\t6 rows (1 deleted)\n"), std::string::npos) << shownCsv.out;
  // The file's encoding is the command's choice; the fields here are ASCII.
  std::string csv = readFile(demo.dir / "csv1" / "Customers.csv");
  if (csv.size() > 1 && csv[1] == '\0') {
    std::string narrow;
    for (std::size_t i = 0; i < csv.size(); i += 2) narrow.push_back(csv[i]);
    csv = narrow;
  }
  EXPECT_EQ(csv.rfind("_origin,_page,_slot,CustomerID,", 0), 0u) << csv;
  EXPECT_NE(csv.find("\ndeleted," + demo.customersPage + ","), std::string::npos) << csv;

  const CliResult dump =
      run({"--show-deleted", "dump", demo.file.string(), (demo.dir / "dump").string(), "--with-origin"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const auto tables = lines(readFile(demo.dir / "dump" / "tables.tsv"));
  EXPECT_EQ(tables[0], "object_id\tname\tfile\trows\tpages\tdeleted");
  bool customers = false;
  for (const auto& line : tables) {
    const auto f = split(line, '\t');
    if (f.size() == 6 && f[1] == "Customers") {
      customers = true;
      EXPECT_EQ(f[3], "6");
      EXPECT_EQ(f[5], "1");
    }
  }
  EXPECT_TRUE(customers);
  for (const auto& line : lines(readFile(demo.dir / "dump" / "Customers.rows.tsv")))
    EXPECT_TRUE(line.rfind("live\t", 0) == 0 || line.rfind("deleted\t", 0) == 0) << line;

  // The report's split: deleted rows recovered beside the live ones hide no
  // lost live row.
  const CliResult plainReport = run({"report", demo.file.string()});
  const CliResult shownReport = run({"--show-deleted", "report", demo.file.string()});
  auto tableLine = [](const std::string& out, const std::string& table) {
    for (const auto& line : lines(out)) {
      const auto f = split(line, '\t');
      if (f.size() >= 6 && f[0] == table) return f;
    }
    return std::vector<std::string>{};
  };
  EXPECT_NE(shownReport.out.find("pages skipped\trows deleted\n"), std::string::npos) << shownReport.out;
  EXPECT_EQ(plainReport.out.find("rows deleted"), std::string::npos);
  for (const std::string table : {"Customers", "Orders"}) {
    const auto before = tableLine(plainReport.out, table);
    const auto after = tableLine(shownReport.out, table);
    ASSERT_EQ(before.size(), 6u) << table;
    ASSERT_EQ(after.size(), 7u) << table;
    EXPECT_EQ(std::stoll(after[1]) - std::stoll(after[6]), std::stoll(before[1])) << table << ": live rows";
    EXPECT_EQ(after[3], before[3]) << table << ": rows lost";
  }
}

TEST(RowOriginOfTheDemo, ScriptWritesTheDeletedCustomerAfterTheLiveOnes) {
  const Demo demo = writeDemo("cli-origin-script");
  const CliResult exported =
      run({"--show-deleted", "export-scripts", demo.file.string(), (demo.dir / "scripts").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const fs::path folder = demo.dir / "scripts" / "demo";
  const std::u16string text = utf16File(folder / "Tables" / "Customers" / "Customers.sql");
  const std::string page = demo.customersPage;
  const std::size_t comment =
      text.find(u"\r\n-- deleted row, page " + std::u16string(page.begin(), page.end()) + u", slot ");
  ASSERT_NE(comment, std::u16string::npos);
  // Every live customer's statement comes before it, customer 4's after.
  // The parser keeps a reference to its text.
  const std::u16string liveText = text.substr(0, comment);
  const std::u16string deletedText = text.substr(comment);
  tsqleval::Parser before(liveText, folder);
  tsqleval::Parser after(deletedText, folder);
  const auto liveRows = before.rows();
  const auto deletedRows = after.rows();
  EXPECT_EQ(liveRows.size(), 5u);
  ASSERT_EQ(deletedRows.size(), 1u);
  ASSERT_TRUE(deletedRows[0][0].value);
  EXPECT_EQ(deletedRows[0][0].value->text, u"4");
  for (const auto& row : liveRows) EXPECT_NE(row[0].value->text, u"4");
}

}  // namespace
