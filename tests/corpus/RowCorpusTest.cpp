// Rows of the real data files: every user table recovered in standard mode
// gives the row count its catalog stores, and the dump of every file agrees
// with the reference dumps value for value, except the differences listed
// with their cause in data/rows-known-differences.tsv.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "CorpusFiles.h"
#include "catalog/CatalogBuilder.h"
#include "cli/TableDump.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "rows/TablePageWalk.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using corpus::kCorpus;
using corpus::kUnpacked;
// Each test dumps into a folder of its own: tests run side by side.
fs::path dumpsOf(const std::string& test) { return fs::path(VANTREL_TEST_WORK_DIR) / "row-dumps" / test; }
const fs::path kKnownDifferences =
    fs::path(VANTREL_SOURCE_DIR) / "tests" / "corpus" / "data" / "rows-known-differences.tsv";

using corpus::corpusReady;

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

std::vector<std::vector<std::string>> readTsv(const fs::path& path, bool skipHeader) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (skipHeader) std::getline(in, line);
  while (std::getline(in, line)) rows.push_back(splitTabs(line));
  return rows;
}

using corpus::corpusFiles;

struct Opened {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;

  explicit Opened(const fs::path& path) {
    app.loadCollationMap();  // collation.txt beside the test program
    app.recoveryMode = 1;
    file = openDatabaseFile(wide::fromUtf8(path.string()), ui, app, 0);
    if (file && file->opened) catalog = buildCatalog(*file, app, ui);
  }
  bool ok() const { return catalog != nullptr; }
};

// A reference value in our formatting: bit as True/False, binary in upper
// case, float and real compared as numbers.
std::string normalised(const std::string& value, const std::string& type, bool reference) {
  if (reference && value == "\\C") return "";
  if (value == "\\N") return value;
  if (reference && type == "bit") return value == "1" ? "True" : value == "0" ? "False" : value;
  if (type == "float" || type == "real") {
    char* end = nullptr;
    const double d = std::strtod(value.c_str(), &end);
    if (end != value.c_str() && *end == '\0') {
      std::ostringstream s;
      s.precision(type == "real" ? 7 : 15);
      s << d;
      return s.str();
    }
  }
  if (type == "binary" || type == "varbinary" || type == "image" || type == "timestamp") {
    std::string up = value;
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    return up;
  }
  return value;
}

TEST(RowCorpusTest, StandardModeGivesTheStoredRowCountOfEveryUserTable) {
  if (!corpusReady()) GTEST_SKIP() << "corpus not found at " << kCorpus;
  int files = 0;
  int tables = 0;
  std::vector<std::string> mismatches;
  for (const fs::path& path : corpusFiles()) {
    Opened db(path);
    ASSERT_TRUE(db.ok()) << path;
    ++files;
    const std::vector<ObjectEntry> objects = db.catalog->objects;
    for (const ObjectEntry& object : objects) {
      if (object.typeCode != u"U ") continue;
      db.catalog->buildTableDefinition(object);
      const std::int64_t stored = db.catalog->storedRowCount(object.objectId);
      TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
      walk.run([](const PageRef&, std::vector<MaterializedRow>&) {});
      ++tables;
      if (walk.rowsDelivered != stored)
        mismatches.push_back(path.filename().string() + " " + wide::toUtf8(object.name) + ": stored " +
                             std::to_string(stored) + ", recovered " + std::to_string(walk.rowsDelivered));
    }
  }
  EXPECT_EQ(files, 126);
  EXPECT_GT(tables, 600);
  for (const auto& m : mismatches) ADD_FAILURE() << m;
}

TEST(RowCorpusTest, SqlServer2000TablesGiveTheCountsSysindexesStores) {
  if (!corpusReady()) GTEST_SKIP() << "corpus not found at " << kCorpus;
  int tables = 0;
  for (const char* name : {"ahaoouba__sqldata__pubs.mdf", "ahaoouba__sqldata__northwnd.mdf",
                           "ahaoouba__sqldata__model.mdf", "ahaoouba__sqldata__distmdl.mdf"}) {
    Opened db(kUnpacked / name);
    ASSERT_TRUE(db.ok()) << name;
    ASSERT_TRUE(db.catalog->legacyLayout) << name;
    const std::vector<ObjectEntry> objects = db.catalog->objects;
    for (const ObjectEntry& object : objects) {
      if (object.typeCode != u"U ") continue;
      db.catalog->buildTableDefinition(object);
      TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
      EXPECT_EQ(walk.run([](const PageRef&, std::vector<MaterializedRow>&) {}), WalkKind::Legacy);
      EXPECT_EQ(walk.rowsDelivered, db.catalog->storedRowCount(object.objectId))
          << name << " " << wide::toUtf8(object.name);
      ++tables;
    }
  }
  EXPECT_EQ(tables, 50);
}

// Compares the dump of one file with its reference dump, column by column
// as sorted value lists (the reference lists rows in its own scan order).
struct Comparison {
  std::int64_t values = 0;
  std::int64_t identical = 0;
  std::int64_t rows = 0;
  std::vector<std::string> differingColumns;  // "file\ttable\tcolumn"
  std::vector<std::string> rowCountDifferences;
};

void compareFile(const std::string& name, const fs::path& dumps, Comparison& out) {
  const fs::path expected = kCorpus / "expected" / name;
  const fs::path ours = dumps / name;
  std::map<std::string, std::vector<std::string>> dumped;  // object id -> tables.tsv line
  for (auto& line : readTsv(ours / "tables.tsv", true))
    if (!line.empty()) dumped[line[0]] = line;
  for (const auto& t : readTsv(expected / "tables.tsv", true)) {
    if (t.size() < 6 || t[5] != "ok") continue;
    const std::string table = t[1];
    auto it = dumped.find(t[2]);
    if (it == dumped.end() || it->second.size() < 3) {
      out.rowCountDifferences.push_back(name + " " + table + ": not dumped");
      continue;
    }
    // The reference keeps letters (of any script), digits and "_-. $#@"
    // in file names and writes other characters as %XX.
    std::string refStem;
    for (char16_t c : wide::fromUtf8(t[0] + "." + table)) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
                         std::u16string_view(u"_-. $#@").find(c) != std::u16string_view::npos;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%%%02X", unsigned(c));
      refStem += plain ? wide::toUtf8(std::u16string(1, c)) : std::string(buf);
    }
    if (!fs::exists(expected / (refStem + ".rows.tsv"))) {
      out.rowCountDifferences.push_back(name + " " + table + ": reference file " + refStem + " not found");
      continue;
    }
    const auto schema = readTsv(expected / (refStem + ".schema.tsv"), true);
    const auto refRows = readTsv(expected / (refStem + ".rows.tsv"), false);
    const auto ourRows = readTsv(ours / (it->second[2] + ".rows.tsv"), false);
    out.rows += std::int64_t(refRows.size());
    if (refRows.size() != ourRows.size())
      out.rowCountDifferences.push_back(name + " " + table + ": reference " + std::to_string(refRows.size()) +
                                        ", ours " + std::to_string(ourRows.size()));
    for (std::size_t c = 0; c < schema.size(); ++c) {
      const std::string type = schema[c].size() > 2 ? schema[c][2] : "";
      std::multiset<std::string> theirs, mine;
      for (const auto& r : refRows) theirs.insert(normalised(c < r.size() ? r[c] : "<missing>", type, true));
      for (const auto& r : ourRows) mine.insert(normalised(c < r.size() ? r[c] : "<missing>", type, false));
      std::vector<std::string> common;
      std::set_intersection(theirs.begin(), theirs.end(), mine.begin(), mine.end(), std::back_inserter(common));
      out.values += std::int64_t(theirs.size());
      out.identical += std::int64_t(common.size());
      if (common.size() != theirs.size() || theirs.size() != mine.size())
        out.differingColumns.push_back(name + "\t" + table + "\t" + schema[c][1]);
    }
  }
}

TEST(RowCorpusTest, DumpsAgreeWithTheReferenceDumps) {
  if (!corpusReady()) GTEST_SKIP() << "corpus not found at " << kCorpus;
  std::set<std::string> known;
  for (const auto& k : readTsv(kKnownDifferences, true))
    if (k.size() >= 4) known.insert(k[0] + "\t" + k[1] + "\t" + k[2]);

  Comparison total;
  int files = 0;
  for (const auto& e : fs::directory_iterator(kCorpus / "expected")) {
    const std::string name = e.path().filename().string();
    if (!fs::exists(kUnpacked / name)) continue;
    Opened db(kUnpacked / name);
    ASSERT_TRUE(db.ok()) << name;
    std::ostringstream err;
    fs::remove_all(dumpsOf("all") / name);
    ASSERT_TRUE(tabledump::dumpDatabase(*db.file, *db.catalog, db.app, dumpsOf("all") / name, err)) << err.str();
    compareFile(name, dumpsOf("all"), total);
    ++files;
  }
  EXPECT_GE(files, 100);
  for (const auto& d : total.rowCountDifferences) ADD_FAILURE() << d;
  std::set<std::string> seen;
  for (const auto& column : total.differingColumns) {
    seen.insert(column);
    EXPECT_TRUE(known.count(column)) << "unexplained difference in " << column;
  }
  // A listed difference that no longer occurs was fixed: take it off the list.
  for (const auto& k : known) EXPECT_TRUE(seen.count(k)) << "listed difference no longer seen: " << k;
  const double share = total.values ? double(total.identical) / double(total.values) : 0;
  std::cout << "[ rows     ] " << files << " files, " << total.rows << " rows, " << total.identical << " of "
            << total.values << " values identical (" << share * 100 << " %)\n";
  EXPECT_GT(share, 0.99);
}

// pubs and Northwind of SQL Server 2000 (the 7.0/2000 layout, torn-page
// bits), whose reference dumps were checked against the install scripts:
// every table, row and value.
TEST(RowCorpusTest, SqlServer2000PubsAndNorthwindMatchTheInstallScripts) {
  if (!corpusReady()) GTEST_SKIP() << "corpus not found at " << kCorpus;
  Comparison total;
  int tables = 0;
  for (const char* name : {"ahaoouba__sqldata__pubs.mdf", "ahaoouba__sqldata__northwnd.mdf"}) {
    Opened db(kUnpacked / name);
    ASSERT_TRUE(db.ok()) << name;
    std::ostringstream err;
    fs::remove_all(dumpsOf("install-scripts") / name);
    ASSERT_TRUE(tabledump::dumpDatabase(*db.file, *db.catalog, db.app, dumpsOf("install-scripts") / name, err))
        << err.str();
    compareFile(name, dumpsOf("install-scripts"), total);
    for (const auto& t : readTsv(dumpsOf("install-scripts") / name / "tables.tsv", true))
      if (t.size() > 3 && t[3] != "0") ++tables;
  }
  // The scripts fill 22 tables; two Northwind tables are empty.
  EXPECT_EQ(tables, 22);
  EXPECT_EQ(total.rows, 3563);
  EXPECT_TRUE(total.rowCountDifferences.empty());
  EXPECT_TRUE(total.differingColumns.empty());
  EXPECT_EQ(total.identical, total.values);
}

}  // namespace
