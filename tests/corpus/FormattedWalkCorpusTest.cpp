// Real files through the walk that decodes and formats pages on worker
// threads: every user table gives the text, the row count and the damage
// entries (in their order) of the walk on one thread. The damaged copies
// have bytes flipped in many pages of files with page checksums, so the
// walk reports each bad checksum as it reads the page and decoding then
// reports the page's rows as suspect: the two kinds alternate page by page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "catalog/Catalog.h"
#include "catalog/CatalogBuilder.h"
#include "catalog/ObjectTypes.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "rows/TablePageWalk.h"
#include "testing/DamageGenerator.h"

namespace {

void appendRows(const std::vector<MaterializedRow>& rows, std::string& out) {
  for (const MaterializedRow& row : rows) {
    out += pageText(row.page) + "/" + std::to_string(row.slot) + "/" + std::string(recordOriginName(row.origin));
    for (const MaterializedColumn& c : row.columns) {
      out += c.isNull ? "|\\N|" : "|";
      out += wide::toUtf8(c.valueText);
    }
    out += "\n";
  }
}

struct WalkResult {
  std::string text;
  std::int64_t rows = 0;
  std::string damage;
  bool operator==(const WalkResult&) const = default;
};

std::string damageOf(const DamageReport& report) { return report.toTsv(); }

// Every user table of bytes, on one thread and on two workers; returns how
// many tables reported damage on both sides alike (the comparisons are
// expectations).
int compareTables(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  CKelvraTarnwellProjApp app;
  app.showDeletedRecords = 1;
  RecordingUiPort ui;
  auto file = openDatabaseFile(std::make_unique<MemoryByteSource>(bytes), u"/mem/c.mdf", ui, app, 0);
  if (!file || !file->opened) return 0;
  auto catalog = buildCatalog(*file, app, ui);
  int reporting = 0;
  for (const ObjectEntry& object : std::vector<ObjectEntry>(catalog->objects)) {
    if (object.typeCode != objtype::kUserTable) continue;
    catalog->buildTableDefinition(object);
    SCOPED_TRACE(what + " " + wide::toUtf8(object.name));
    WalkResult one;
    DamageReport oneDamage;
    TablePageWalk plain(*file, *catalog, catalog->current, app, nullptr, RowPurpose::TableRows, &oneDamage);
    plain.run([&](const PageRef&, std::vector<MaterializedRow>& rows) { appendRows(rows, one.text); });
    one.rows = plain.rowsDelivered;
    one.damage = damageOf(oneDamage);

    WalkResult two;
    DamageReport twoDamage;
    TablePageWalk walk(*file, *catalog, catalog->current, app, nullptr, RowPurpose::TableRows, &twoDamage);
    walk.runFormatted(
        appendRows, [&](const std::string& text, const PageTally&) { two.text += text; }, 2);
    two.rows = walk.rowsDelivered;
    two.damage = damageOf(twoDamage);
    EXPECT_EQ(two.rows, one.rows);
    EXPECT_TRUE(two.text == one.text) << "the rows differ";
    EXPECT_EQ(two.damage, one.damage);
    if (!oneDamage.empty() && two == one) ++reporting;
  }
  return reporting;
}

TEST(FormattedWalkCorpusTest, WorkersGiveWhatOneThreadGivesOnRealFiles) {
  if (!corpus::corpusReady()) GTEST_SKIP() << "corpus not found at " << corpus::kCorpus;
  // The 2000 layout (torn bits), and two files whose data pages carry
  // checksums in many tables of several pages.
  const char* files[] = {"ahaoouba__sqldata__northwnd.mdf", "itsligo__sampledbs__northwnd.mdf",
                         "GK-07__Hospital_Management__Database.mdf"};
  int reporting = 0;
  for (const char* name : files) {
    const std::vector<std::uint8_t> sound = testfiles::readAll(corpus::kUnpacked / name);
    ASSERT_FALSE(sound.empty()) << name;
    compareTables(sound, name);
    for (std::uint64_t seed : {1, 2}) {
      const synth::DamagedCopy copy = synth::makeDamagedCopy(sound, synth::FileDamage::FlipBytesInManyPages, seed);
      reporting += compareTables(copy.bytes, std::string(name) + " " + copy.what);
    }
  }
  // Enough tables reported damage for the order to have been tested.
  EXPECT_GE(reporting, 6);
}

}  // namespace
