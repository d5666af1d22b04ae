// The page walk on a worker thread: the consumer gets the same pages, in the
// same order, with the same rows as from the walk on one thread, and a
// consumer that stops the run gets no page after.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RowsDatabaseSupport.h"
#include "common/WideText.h"
#include "rows/PageRowsPipeline.h"

namespace {

using namespace rowstest;

// Enough rows for a few dozen pages, so the worker runs ahead of the
// consumer and the row vectors go round.
synth::DatabaseDescription manyPages() {
  synth::TableDescription t;
  t.name = u"Many";
  t.columns = {column(u"Id", synth::xtype::kInt, 0, false), column(u"Note", synth::xtype::kNVarChar, 200),
               column(u"Born", synth::xtype::kDateTime)};
  t.indexes = {{u"PK_Many", {u"Id"}, true, true, true, false}};
  for (int i = 1; i <= 1500; ++i) {
    // Notes of varying length, some NULL, so pages hold different counts.
    const std::u16string note = i % 7 == 0 ? u"" : std::u16string(std::size_t(i % 90), u'a' + char16_t(i % 26));
    t.rows.push_back({v(wide::number(i)), i % 11 == 0 ? nul() : v(note), v(u"2001-02-03 04:05:06.007")});
  }
  synth::DatabaseDescription d;
  d.tables = {t};
  return d;
}

// Opens the database of manyPages with its table's definition built.
void openMany(OpenedDatabase& db) {
  db.open(build(manyPages()));
  ObjectEntry object = db.catalog->findObject(u"Many", u"U ");
  ASSERT_NE(object.objectId, -1);
  db.catalog->buildTableDefinition(object);
}

struct PageSeen {
  PageRef page;
  std::vector<std::vector<std::u16string>> rows;
  bool operator==(const PageSeen& o) const { return page == o.page && rows == o.rows; }
};

TEST(PageRowsPipelineTest, SamePagesInTheSameOrderAsOneThread) {
  OpenedDatabase db;
  ASSERT_NO_FATAL_FAILURE(openMany(db));

  auto collect = [](std::vector<PageSeen>& seen) {
    return [&seen](const PageRef& page, std::vector<MaterializedRow>& rows) {
      PageSeen s{page, {}};
      for (const MaterializedRow& r : rows) {
        EXPECT_EQ(r.page, page);
        s.rows.push_back(texts(r));
      }
      seen.push_back(std::move(s));
    };
  };
  std::vector<PageSeen> plain;
  TablePageWalk one(*db.file, *db.catalog, db.catalog->current, db.app);
  const WalkKind plainKind = one.run(collect(plain));
  ASSERT_GT(plain.size(), 10u);

  // Batches of one page, of a few, and one batch larger than the table.
  struct Shape {
    std::size_t depth, batchPages;
  };
  for (Shape shape : {Shape{1, 1}, Shape{4, 1}, Shape{2, 3}, Shape{1, 1000}}) {
    SCOPED_TRACE(std::to_string(shape.depth) + " batches of " + std::to_string(shape.batchPages));
    std::vector<PageSeen> piped;
    TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
    EXPECT_EQ(PageRowsPipeline(walk, db.app.stopRequested, shape.depth, shape.batchPages).run(collect(piped)),
              plainKind);
    EXPECT_EQ(piped, plain);
    EXPECT_EQ(walk.rowsDelivered, one.rowsDelivered);
    EXPECT_EQ(walk.pagesRead(), one.pagesRead());
  }
}

// Rows a consumer moves out stay whole while the walk goes on reading into
// the storage handed back.
TEST(PageRowsPipelineTest, RowsTakenByTheConsumerStayWhole) {
  OpenedDatabase db;
  db.open(build(manyPages()));
  const std::vector<MaterializedRow> expected = db.rowsOf(u"Many");
  ASSERT_EQ(expected.size(), 1500u);
  std::vector<MaterializedRow> taken;
  TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
  PageRowsPipeline(walk, db.app.stopRequested, 2, 3).run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
    for (auto& r : rows) taken.push_back(std::move(r));
  });
  ASSERT_EQ(taken.size(), expected.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(texts(taken[i]), texts(expected[i])) << i;
    EXPECT_EQ(taken[i].columns[1].column().name, u"Note");
  }
}

TEST(PageRowsPipelineTest, AConsumerThatStopsGetsNoFurtherPage) {
  OpenedDatabase db;
  ASSERT_NO_FATAL_FAILURE(openMany(db));
  // The stop falls inside a batch (of 3 and of 16 pages): the rest of the
  // batch is dropped too.
  for (std::size_t batchPages : {std::size_t(1), std::size_t(3), std::size_t(16)}) {
    SCOPED_TRACE(batchPages);
    int pages = 0;
    TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
    PageRowsPipeline(walk, db.app.stopRequested, 2, batchPages).run([&](const PageRef&, std::vector<MaterializedRow>&) {
      ++pages;
      if (pages == 2) db.app.stopRequested.store(1);
    });
    EXPECT_EQ(pages, 2);
    db.app.stopRequested.store(0);
  }
}

// A consumer that throws (a full disk while writing) must not leave the
// worker running: the exception reaches the caller and the program goes on.
TEST(PageRowsPipelineTest, AThrowingConsumerLeavesNoWorkerBehind) {
  OpenedDatabase db;
  ASSERT_NO_FATAL_FAILURE(openMany(db));
  for (std::size_t depth : {std::size_t(1), std::size_t(4)}) {
    SCOPED_TRACE(depth);
    int pages = 0;
    TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
    EXPECT_THROW(
        PageRowsPipeline(walk, db.app.stopRequested, depth, 2).run([&](const PageRef&, std::vector<MaterializedRow>&) {
          if (++pages == 3) throw std::runtime_error("disk full");
        }),
        std::runtime_error);
    EXPECT_EQ(pages, 3);
  }
}

// The mode given by the caller is the one the worker's walk runs in: the
// page list of advanced mode gives the same rows here, as a walk on one
// thread in that mode does.
TEST(PageRowsPipelineTest, TheCallersModeIsTheWalksMode) {
  OpenedDatabase db;
  ASSERT_NO_FATAL_FAILURE(openMany(db));
  std::vector<std::vector<std::u16string>> plain;
  TablePageWalk one(*db.file, *db.catalog, db.catalog->current, db.app);
  const WalkKind plainKind = one.run(
      [&](const PageRef&, std::vector<MaterializedRow>& rows) {
        for (const auto& r : rows) plain.push_back(texts(r));
      },
      true);
  ASSERT_EQ(plainKind, WalkKind::PageList);
  ASSERT_EQ(plain.size(), 1500u);
  std::vector<std::vector<std::u16string>> piped;
  TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
  EXPECT_EQ(PageRowsPipeline(walk, db.app.stopRequested)
                .run(
                    [&](const PageRef&, std::vector<MaterializedRow>& rows) {
                      for (const auto& r : rows) piped.push_back(texts(r));
                    },
                    true),
            WalkKind::PageList);
  EXPECT_EQ(piped, plain);
}

}  // namespace
