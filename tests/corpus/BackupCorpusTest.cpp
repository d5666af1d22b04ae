// Real backups: every page image placed by its own header verifies its
// checksum or torn-page bits, every user table of a whole full backup gives
// the row count its catalog stores, and backups that cannot give a whole
// database (log backups, one stripe, a differential alone) say so.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "backup/BackupDatabase.h"
#include "catalog/CatalogBuilder.h"
#include "cli/CliCommands.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/CBootPage.h"
#include "rows/TablePageWalk.h"
#include "testing/TestFiles.h"
#include "workflow/NamedDatabase.h"

namespace {

const std::filesystem::path kBakCorpus = VANTREL_CORPUS_BAK_DIR;
const std::filesystem::path kUnpacked = std::filesystem::path(VANTREL_TEST_WORK_DIR) / "corpus-bak";

struct ManifestRow {
  std::string name, kinds, stripe;
  std::map<std::string, std::string> fields;
};

std::vector<ManifestRow> manifest() {
  std::vector<ManifestRow> rows;
  std::ifstream in(kBakCorpus / "manifest.tsv");
  std::string line;
  std::vector<std::string> heads;
  auto split = [](const std::string& l) {
    std::vector<std::string> f;
    std::stringstream ss(l);
    std::string x;
    while (std::getline(ss, x, '\t')) f.push_back(x);
    return f;
  };
  if (std::getline(in, line)) heads = split(line);
  while (std::getline(in, line)) {
    auto f = split(line);
    ManifestRow r;
    for (std::size_t i = 0; i < f.size() && i < heads.size(); ++i) r.fields[heads[i]] = f[i];
    r.name = r.fields["name"];
    r.kinds = r.fields["kinds"];
    r.stripe = r.fields["stripe"];
    if (!r.name.empty()) rows.push_back(std::move(r));
  }
  return rows;
}

bool ready() {
  return std::filesystem::exists(kBakCorpus / "manifest.tsv") && testfiles::unpackBackupCorpus(kBakCorpus, kUnpacked);
}

std::u16string pathOfBackup(const std::string& name) { return wide::fromUtf8((kUnpacked / name).string()); }

}  // namespace

TEST(BackupCorpus, EveryPlacedPageImageVerifiesAndEveryBackupGivesAClearAccount) {
  if (!ready()) GTEST_SKIP() << "backup corpus not found at " << kBakCorpus;
  std::uint64_t placed = 0, checksumGood = 0, tornGood = 0, files = 0;
  for (const auto& row : manifest()) {
    SCOPED_TRACE(row.name);
    std::string error;
    auto db = BackupDatabase::open({pathOfBackup(row.name)}, BackupChoice{0, true}, error);
    const bool logOnly = row.kinds.find("log") != std::string::npos && row.kinds.find("full") == std::string::npos &&
                         row.kinds.find("diff") == std::string::npos;
    if (logOnly) {
      EXPECT_EQ(db, nullptr);
      EXPECT_NE(error.find("log backup"), std::string::npos) << error;
      continue;
    }
    ASSERT_NE(db, nullptr) << error;
    ++files;
    EXPECT_EQ(db->counts().checksumBad, 0u);
    EXPECT_EQ(db->counts().tornBad, 0u);
    EXPECT_GT(db->pages().placedPages(), 0u);
    placed += db->pages().placedPages();
    checksumGood += db->counts().checksumGood;
    tornGood += db->counts().tornGood;
    const bool oneStripe = !row.stripe.empty() && row.stripe != "1/1" && row.stripe.find('/') != std::string::npos;
    const bool diff = row.kinds.rfind("diff", 0) == 0;
    bool saidIncomplete = false;
    for (const auto& e : db->findings().entries()) saidIncomplete |= e.kind == DamageKind::BackupIncomplete;
    if (oneStripe) {
      EXPECT_TRUE(saidIncomplete) << "a single stripe must say a stripe is missing";
    }
    if (diff) {
      EXPECT_TRUE(saidIncomplete) << "a differential alone must say its full backup is missing";
    }
    if (!oneStripe && !diff) {
      EXPECT_TRUE(db->pages().has(1, 9)) << "the boot page of a whole full backup";
      EXPECT_EQ(db->findings().count(DamageKind::BackupDamaged), 0u);
    }
  }
  std::cout << "backups read: " << files << ", pages placed: " << placed << ", checksums verified: " << checksumGood
            << ", torn-page bits verified: " << tornGood << "\n";
}

TEST(BackupCorpus, EveryUserTableOfAWholeFullBackupHasItsStoredRowCount) {
  if (!ready()) GTEST_SKIP() << "backup corpus not found at " << kBakCorpus;
  int tables = 0, backups = 0;
  std::vector<std::string> mismatches;
  for (const auto& row : manifest()) {
    if (row.kinds != "full" && row.kinds != "full,full") continue;
    if (row.stripe != "1/1" && !row.stripe.empty() && row.stripe != "2") continue;
    SCOPED_TRACE(row.name);
    CKelvraTarnwellProjApp app;
    RecordingUiPort ui;
    app.loadCollationMap();
    auto file = openNamedDatabase(pathOfBackup(row.name), ui, app, 0);
    ASSERT_TRUE(file && file->opened) << row.name;
    auto catalog = buildCatalog(*file, app, ui);
    ASSERT_TRUE(catalog) << row.name;
    ++backups;
    const std::vector<ObjectEntry> objects = catalog->objects;
    for (const ObjectEntry& object : objects) {
      if (object.typeCode != u"U ") continue;
      catalog->buildTableDefinition(object);
      TablePageWalk walk(*file, *catalog, catalog->current, app, nullptr, RowPurpose::TableRows);
      walk.run([](const PageRef&, std::vector<MaterializedRow>&) {});
      ++tables;
      const std::int64_t stored = catalog->storedRowCount(object.objectId);
      if (walk.rowsDelivered != stored)
        mismatches.push_back(row.name + " " + wide::toUtf8(object.name) + ": " + std::to_string(walk.rowsDelivered) +
                             " of " + std::to_string(stored));
    }
  }
  std::string all;
  for (const auto& m : mismatches) all += m + "\n";
  EXPECT_TRUE(mismatches.empty()) << all;
  std::cout << "full backups: " << backups << ", user tables: " << tables
            << ", with the stored row count: " << tables - int(mismatches.size()) << "\n";
}

namespace {

// The command line's dump of a file into a fresh folder.
std::filesystem::path dumpOf(const std::filesystem::path& file, const std::string& tag) {
  const auto out = testfiles::freshFolder(std::filesystem::path(VANTREL_TEST_WORK_DIR) / "backup-corpus", tag) / "dump";
  const std::string in = file.string(), to = out.string();
  std::vector<const char*> argv = {"vantrelsql-cli", "dump", in.c_str(), to.c_str()};
  std::ostringstream sink, err;
  EXPECT_EQ(runCli(static_cast<int>(argv.size()), argv.data(), sink, err, false), 0) << err.str();
  return out;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The classic sample databases in a backup give the rows the classic data
// files give, table for table. Two tables of the pubs backup were changed by
// its owner (a price and a date in titles; pub_info's texts have single line
// breaks where the classic file has double ones) and are left out.
TEST(BackupCorpus, ClassicNorthwindAndPubsBackupsGiveTheRowsOfTheClassicDataFiles) {
  if (!ready() || !corpus::corpusReady()) GTEST_SKIP() << "backup or data-file corpus not found";
  struct Case {
    std::string backup, dataFile;
    std::set<std::string> changedByOwner;
  };
  const std::vector<Case> cases = {
      {"2692667768__fifth__Northwind.bak", "itsligo__sampledbs__northwnd.mdf", {}},
      {"khoitran0611__AllSourceCodeForReference__Northwind.bak", "itsligo__sampledbs__northwnd.mdf", {}},
      {"dwip-nandi__DBMS-LAB__pubs.bak", "itsligo__sampledbs__pubs.mdf", {"titles.rows.tsv", "pub_info.rows.tsv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backup);
    const auto fromBackup = dumpOf(kUnpacked / c.backup, "bak");
    const auto fromFile = dumpOf(corpus::kUnpacked / c.dataFile, "mdf");
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fromFile)) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 9 || name.substr(name.size() - 9) != ".rows.tsv" || c.changedByOwner.contains(name)) continue;
      ASSERT_TRUE(std::filesystem::exists(fromBackup / name)) << name;
      EXPECT_EQ(slurp(fromBackup / name), slurp(entry.path())) << name;
      ++compared;
    }
    EXPECT_GE(compared, 9);
  }
}
