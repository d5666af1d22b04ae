// The SQLite export of every real data file: per table as many rows as the
// dump recovers, and every value equal to the dump's field for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "CorpusFiles.h"
#include "cli/CliTestSupport.h"
#include "cli/SqliteReadBack.h"
#include "testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> splitText(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(by, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::vector<std::string> linesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One file: its dump and its SQLite export agree.
void checkFile(const std::string& name) {
  const fs::path file = corpus::kUnpacked / name;
  ASSERT_TRUE(fs::exists(file)) << "not unpacked: " << file;
  const fs::path dir = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "corpus-sqlite", name);
  const auto dump = clitest::run({"dump", file.string(), (dir / "dump").string()});
  const auto exported = clitest::run({"export-sqlite", file.string(), (dir / "out.sqlite").string()});
  // A file that does not open as a database fails both ways alike.
  ASSERT_EQ(exported.status, dump.status) << exported.err << dump.err;
  if (dump.status != 0) return;

  sqliteback::Reader db(dir / "out.sqlite");
  ASSERT_TRUE(db.ok());
  std::map<std::string, std::string> sqliteNames;  // object id -> SQLite name
  for (const auto& r : db.query("SELECT object_id, sqlite_name FROM _vantrelsql_tables")) sqliteNames[r[0]] = r[1];

  const std::vector<std::string> tables = linesOf(dir / "dump" / "tables.tsv");
  ASSERT_FALSE(tables.empty());
  EXPECT_EQ(sqliteNames.size(), tables.size() - 1);
  for (std::size_t t = 1; t < tables.size(); ++t) {
    const std::vector<std::string> entry = splitText(tables[t], '\t');  // object_id, name, file, rows, pages
    ASSERT_EQ(entry.size(), 5u);
    ASSERT_EQ(sqliteNames.count(entry[0]), 1u) << entry[1];
    const std::string& stem = entry[2];
    // Computed columns hold no data in SQLite.
    std::vector<bool> stored;
    for (const std::string& line : linesOf(dir / "dump" / (stem + ".schema.tsv")))
      stored.push_back(splitText(line, '\t').back().find("COMPUTED") == std::string::npos);
    if (std::find(stored.begin(), stored.end(), true) == stored.end()) continue;  // not created
    const auto table = db.table(sqliteNames[entry[0]]);
    const std::vector<std::string> rows = linesOf(dir / "dump" / (stem + ".rows.tsv"));
    ASSERT_EQ(table.fields.size(), rows.size()) << entry[1];
    EXPECT_EQ(std::to_string(rows.size()), entry[3]);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::vector<std::string> all = splitText(rows[r], '\t');
      std::vector<std::string> fields;
      for (std::size_t c = 0; c < all.size() && c < stored.size(); ++c)
        if (stored[c]) fields.push_back(all[c]);
      ASSERT_EQ(table.fields[r], fields) << entry[1] << " row " << r;
    }
  }
}

// One test over every file: a process per file would spend most of its time
// starting up.
TEST(SqliteExportCorpus, EveryTableHasTheDumpsRowsAndValues) {
  if (!corpus::corpusReady()) GTEST_SKIP() << "no corpus at " << corpus::kCorpus;
  std::size_t files = 0;
  for (const std::string& name : corpus::corpusFileNames()) {
    SCOPED_TRACE(name);
    checkFile(name);
    fs::remove_all(fs::path(VANTREL_TEST_WORK_DIR) / "corpus-sqlite" / name);  // keep the disk use small
    ++files;
  }
  EXPECT_GE(files, 100u);
}

}  // namespace
