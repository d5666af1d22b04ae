// The page walk on a worker thread: the consumer gets the same pages, in the
// same order, with the same rows as from the walk on one thread, and a
// consumer that stops the run gets no page after.

#include <gtest/gtest.h>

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

struct PageSeen {
  PageRef page;
  std::vector<std::vector<std::u16string>> rows;
  bool operator==(const PageSeen& o) const { return page == o.page && rows == o.rows; }
};

TEST(PageRowsPipelineTest, SamePagesInTheSameOrderAsOneThread) {
  OpenedDatabase db;
  db.open(build(manyPages()));
  ObjectEntry object = db.catalog->findObject(u"Many", u"U ");
  ASSERT_NE(object.objectId, -1);
  db.catalog->buildTableDefinition(object);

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

  for (std::size_t depth : {std::size_t(1), std::size_t(4)}) {
    SCOPED_TRACE(depth);
    std::vector<PageSeen> piped;
    TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
    EXPECT_EQ(PageRowsPipeline(walk, db.app.stopRequested, depth).run(collect(piped)), plainKind);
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
  PageRowsPipeline(walk, db.app.stopRequested, 2).run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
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
  db.open(build(manyPages()));
  ObjectEntry object = db.catalog->findObject(u"Many", u"U ");
  db.catalog->buildTableDefinition(object);
  for (std::size_t depth : {std::size_t(1), std::size_t(8)}) {
    SCOPED_TRACE(depth);
    int pages = 0;
    TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
    PageRowsPipeline(walk, db.app.stopRequested, depth).run([&](const PageRef&, std::vector<MaterializedRow>&) {
      ++pages;
      if (pages == 2) db.app.stopRequested.store(1);
    });
    EXPECT_EQ(pages, 2);
    db.app.stopRequested.store(0);
  }
}

}  // namespace
