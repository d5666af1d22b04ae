// The walk with pages decoded and formatted on worker threads gives what the
// walk on one thread gives: the same text in the same order, the same row
// count, and the same damage entries in the same order, on damaged copies
// of the demo database. (FormattedWalkCorpusTest does the same on real
// files with page checksums, where the reports of the walk and of decoding
// alternate page by page.)

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RowsDatabaseSupport.h"
#include "common/WideText.h"
#include "engine/DamageReport.h"
#include "testing/DamageGenerator.h"
#include "testing/DemoDatabase.h"

namespace {

using namespace rowstest;

// Each row as its page, slot and value texts.
void appendRows(const std::vector<MaterializedRow>& rows, std::string& out) {
  for (const MaterializedRow& row : rows) {
    out += pageText(row.page) + "/" + std::to_string(row.slot);
    for (const std::u16string& t : texts(row)) out += "|" + wide::toUtf8(t);
    out += "\n";
  }
}

struct WalkResult {
  std::string text;
  std::int64_t rows = 0;
  std::vector<std::string> damage;
  bool operator==(const WalkResult&) const = default;
};

std::vector<std::string> linesOf(const DamageReport& report) {
  std::vector<std::string> lines;
  for (const DamageEntry& e : report.entries())
    lines.push_back(std::string(damageKindName(e.kind)) + " " + std::to_string(e.page) + "/" + std::to_string(e.slot) +
                    " " + std::to_string(e.objectId) + " " + e.detail);
  return lines;
}

TEST(TablePageWalkFormattedTest, WorkersGiveWhatOneThreadGives) {
  const std::vector<std::uint8_t> demo = build(synth::demoDatabase());
  struct Copy {
    synth::FileDamage kind;
    std::uint64_t seed;
  };
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> copies;
  for (const Copy& c : {Copy{synth::FileDamage::ScrambleSlots, 24}, Copy{synth::FileDamage::FlipBytesInManyPages, 3},
                        Copy{synth::FileDamage::LinksBack, 5}}) {
    synth::DamagedCopy copy = synth::makeDamagedCopy(demo, c.kind, c.seed);
    copies.emplace_back(copy.what, std::move(copy.bytes));
  }
  int reportsSeen = 0;
  std::int64_t deletedSeen = 0;
  for (const auto& [what, bytes] : copies) {
    OpenedDatabase db;
    ASSERT_NO_FATAL_FAILURE(db.open(bytes));
    // Deleted rows too: each page's tally counts them apart.
    db.app.showDeletedRecords = 1;
    for (const char16_t* table : {u"Customers", u"Orders", u"AuditLog"}) {
      for (const bool skip : {false, true}) {
        SCOPED_TRACE(what + " " + wide::toUtf8(table) + (skip ? " skipping suspect pages" : ""));
        ObjectEntry object = db.catalog->findObject(table, u"U ");
        ASSERT_NE(object.objectId, -1);
        db.catalog->buildTableDefinition(object);

        WalkResult one;
        DamageReport oneDamage;
        TablePageWalk plain(*db.file, *db.catalog, db.catalog->current, db.app, nullptr, RowPurpose::TableRows,
                            &oneDamage);
        plain.skipSuspectPages = skip;
        // What run hands on: the writer must be told of the same pages
        // and rows.
        int onePages = 0;
        std::int64_t oneDeleted = 0;
        plain.run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
          appendRows(rows, one.text);
          ++onePages;
          for (const MaterializedRow& row : rows) oneDeleted += row.origin != RecordOrigin::Live ? 1 : 0;
        });
        one.rows = plain.rowsDelivered;
        one.damage = linesOf(oneDamage);
        reportsSeen += one.damage.empty() ? 0 : 1;
        deletedSeen += oneDeleted;

        for (int workers : {1, 2, 3}) {
          SCOPED_TRACE(workers);
          WalkResult many;
          DamageReport manyDamage;
          TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app, nullptr, RowPurpose::TableRows,
                             &manyDamage);
          walk.skipSuspectPages = skip;
          PageTally written;
          int pagesWritten = 0;
          walk.runFormatted(
              appendRows,
              [&](const std::string& text, const PageTally& tally) {
                many.text += text;
                written.rows += tally.rows;
                written.deleted += tally.deleted;
                ++pagesWritten;
              },
              workers);
          many.rows = walk.rowsDelivered;
          many.damage = linesOf(manyDamage);
          EXPECT_EQ(written.rows, many.rows);
          EXPECT_EQ(written.deleted, oneDeleted);
          EXPECT_EQ(pagesWritten, onePages);
          EXPECT_EQ(many, one);
        }
      }
    }
  }
  // The copies must make the walks report, or the order is not tested; and
  // deleted rows must be met, or their tally is not.
  EXPECT_GE(reportsSeen, 6);
  EXPECT_GT(deletedSeen, 0);
}

// A writer that throws (a full disk) leaves no worker behind.
TEST(TablePageWalkFormattedTest, AThrowingWriterLeavesNoWorkerBehind) {
  OpenedDatabase db;
  ASSERT_NO_FATAL_FAILURE(db.open(build(synth::demoDatabase())));
  ObjectEntry object = db.catalog->findObject(u"AuditLog", u"U ");
  ASSERT_NE(object.objectId, -1);
  db.catalog->buildTableDefinition(object);
  int writes = 0;
  TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
  EXPECT_THROW(walk.runFormatted(appendRows,
                                 [&](const std::string&, const PageTally&) {
                                   if (++writes == 3) throw std::runtime_error("disk full");
                                 }),
               std::runtime_error);
  EXPECT_EQ(writes, 3);
}

}  // namespace
