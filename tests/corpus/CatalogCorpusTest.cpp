// The catalog of every real data file: stored row counts, the user tables and
// their columns against the reference schema dumps, the 2005 row layout from
// objects 4 and 13, and the module texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "CorpusFiles.h"
#include "catalog/CatalogBuilder.h"
#include "catalog/ModuleTexts.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using corpus::kCorpus;
using corpus::kUnpacked;
const fs::path kKnownDifferences =
    fs::path(VANTREL_SOURCE_DIR) / "tests" / "corpus" / "data" / "catalog-known-differences.tsv";

std::vector<std::vector<std::string>> readTsv(const fs::path& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
    rows.push_back(std::move(f));
  }
  return rows;
}

using corpus::corpusReady;

bool isModuleCode(const std::u16string& code) {
  for (const char16_t* c : {u"V ", u"P ", u"FN", u"IF", u"TF", u"TR", u"D ", u"C "})
    if (code == c) return true;
  return false;
}

// The base SQL type name of a column, as the reference dumps write it.
std::string baseTypeName(const Catalog& catalog, const ColumnDefinition& c) {
  for (const auto& t : catalog.types)
    if (t.typeId == c.typeId && t.systemTypeId == c.typeId) return wide::toUtf8(t.name);
  return "?";
}

struct FileResult {
  int userTables = 0;
  int rowCountsRead = 0;
  int modules = 0;
  int modulesWithText = 0;
  int tablesCompared = 0;
  std::vector<std::string> differences;  // file \t table \t column \t field \t ours \t theirs
};

FileResult checkFile(const std::string& name, int version) {
  FileResult r;
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  auto file = openDatabaseFile(wide::fromUtf8((kUnpacked / name).string()), ui, app, 0);
  if (!file || !file->opened) {
    r.differences.push_back(name + "\t*\t*\topen\tfailed\topened");
    return r;
  }
  auto catalog = buildCatalog(*file, app, ui);
  readModuleTexts(*file, *catalog, app, ui);
  EXPECT_EQ(catalog->legacyLayout, version == 539) << name;
  if (version == 611) {
    EXPECT_TRUE(catalog->layoutFromHobtColumns) << name;
  }

  for (const auto& o : catalog->objects) {
    if (o.typeCode == u"U ") {
      ++r.userTables;
      if (catalog->storedRowCount(o.objectId) >= 0) ++r.rowCountsRead;
      if (version == 611) {
        // Every stored column of a 2005 table gets its place from objects 4
        // and 13: a null bit and a leaf offset.
        for (const auto& c : catalog->buildTableDefinition(o)) {
          if (c.physicalOrdinal == -99) continue;
          EXPECT_TRUE(c.nullBit > 0 && c.leafOffset != 0)
              << name << " " << wide::toUtf8(o.name) << "." << wide::toUtf8(c.name);
        }
      }
    }
    if (isModuleCode(o.typeCode)) {
      ++r.modules;
      if (!catalog->moduleTextOf(o.objectId).empty()) ++r.modulesWithText;
    }
  }

  const fs::path expected = kCorpus / "expected" / name;
  if (!fs::exists(expected / "tables.tsv")) return r;
  for (const auto& t : readTsv(expected / "tables.tsv")) {
    if (t.size() < 2) continue;
    const std::string table = t[1];
    ObjectEntry object = catalog->findObject(wide::fromUtf8(table), u"U ");
    if (object.objectId == -1) {
      r.differences.push_back(name + "\t" + table + "\t*\ttable\tmissing\tpresent");
      continue;
    }
    ++r.tablesCompared;
    auto columns = catalog->buildTableDefinition(object);
    auto want = readTsv(expected / (t[0] + "." + table + ".schema.tsv"));
    if (want.size() != columns.size())
      r.differences.push_back(name + "\t" + table + "\t*\tcolumns\t" + std::to_string(columns.size()) + "\t" +
                              std::to_string(want.size()));
    for (std::size_t i = 0; i < want.size() && i < columns.size(); ++i) {
      const auto& w = want[i];
      const auto& c = columns[i];
      if (w.size() < 7) continue;
      const std::string col = wide::toUtf8(c.name);
      auto diff = [&](const char* field, const std::string& ours, const std::string& theirs) {
        if (ours != theirs)
          r.differences.push_back(name + "\t" + table + "\t" + w[1] + "\t" + field + "\t" + ours + "\t" + theirs);
      };
      diff("name", col, w[1]);
      diff("type", baseTypeName(*catalog, c), w[2]);
      diff("max_length", std::to_string(c.maxLength), w[3]);
      diff("nullable", std::to_string(int(c.isNullable)), w[6]);
      if (c.typeIndex == 8 || c.typeIndex == 23 || c.typeIndex == 24) {  // decimal, numeric, ...
        diff("precision", std::to_string(int(c.precision)), w[4]);
        diff("scale", std::to_string(int(c.scale)), w[5]);
      }
    }
  }
  return r;
}

TEST(CatalogCorpusTest, EveryFileAgreesWithTheReferenceSchemasAndFindsItsModules) {
  if (!corpusReady()) GTEST_SKIP() << "corpus not found at " << kCorpus;
  std::set<std::string> known;
  for (const auto& k : readTsv(kKnownDifferences))
    if (k.size() >= 4) known.insert(k[0] + "\t" + k[1] + "\t" + k[2] + "\t" + k[3]);

  int files = 0, userTables = 0, rowCounts = 0, tablesCompared = 0;
  int laterModules = 0, laterTexts = 0, legacyModules = 0, legacyTexts = 0;
  std::vector<std::string> unexplained;
  for (const auto& m : readTsv(kCorpus / "manifest.tsv")) {
    if (m.size() < 6) continue;
    const int version = std::atoi(m[5].c_str());
    FileResult r = checkFile(m[0], version);
    ++files;
    userTables += r.userTables;
    rowCounts += r.rowCountsRead;
    tablesCompared += r.tablesCompared;
    (version == 539 ? legacyModules : laterModules) += r.modules;
    (version == 539 ? legacyTexts : laterTexts) += r.modulesWithText;
    for (const auto& d : r.differences) {
      std::stringstream ss(d);
      std::string a, b, c, e;
      std::getline(ss, a, '\t');
      std::getline(ss, b, '\t');
      std::getline(ss, c, '\t');
      std::getline(ss, e, '\t');
      if (!known.count(a + "\t" + b + "\t" + c + "\t" + e)) unexplained.push_back(d);
    }
  }
  EXPECT_EQ(files, 126);
  EXPECT_EQ(rowCounts, userTables) << "a user table whose stored row count was not found";
  EXPECT_GE(tablesCompared, 470);
  EXPECT_EQ(legacyModules, 234);
  EXPECT_EQ(legacyTexts, legacyModules);
  EXPECT_EQ(laterModules, 751);
  EXPECT_EQ(laterTexts, laterModules);
  std::string list;
  for (const auto& d : unexplained) list += d + "\n";
  EXPECT_TRUE(unexplained.empty()) << unexplained.size() << " unexplained differences:\n" << list;
}

}  // namespace
