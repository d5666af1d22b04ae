// The records view over whole synthetic databases: page sources, the
// 1000-row pages with their bookmarks, labels, buttons and output lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BrowseTestSupport.h"
#include "browse/RecordsView.h"

namespace {

using namespace browsetest;
using synth::xtype::kImage;
using synth::xtype::kInt;
using synth::xtype::kNVarChar;

synth::DatabaseDescription oneTable(synth::TableDescription t) {
  synth::DatabaseDescription d;
  d.tables = {std::move(t)};
  return d;
}

std::vector<std::u16string> firstCells(const RecordsViewState& v) {
  std::vector<std::u16string> out;
  for (const auto& row : v.rows) out.push_back(row.empty() ? u"" : row[0]);
  return out;
}

struct PagerExpectation {
  std::u16string label;
  bool previous;
  bool next;
  std::size_t rows;
};

void expectPager(const RecordsViewState& v, const PagerExpectation& e) {
  EXPECT_EQ(v.pageLabel, e.label);
  EXPECT_EQ(v.previousEnabled, e.previous) << wide::toUtf8(e.label);
  EXPECT_EQ(v.nextEnabled, e.next) << wide::toUtf8(e.label);
  EXPECT_EQ(v.rows.size(), e.rows) << wide::toUtf8(e.label);
}

TEST(RecordsViewTest, HeapOf2500RowsPagesForwardAndBack) {
  Browse b;
  ASSERT_TRUE(b.open(oneTable(numberedTable(u"Orders", 2500))));
  const std::size_t mark = b.ui.outputRows().size();
  b.click(b.userTable(u"Orders"));
  EXPECT_EQ(b.rowsSince(mark),
            (std::vector<std::u16string>{u"Please wait while Orders folder is scanning.", u"0 rows to 1000",
                                         u"Orders[1000]", u"扫描文件顺利完成。"}));
  RecordsViewState v = b.view();
  EXPECT_TRUE(v.gridVisible);
  EXPECT_FALSE(v.textVisible);
  ASSERT_EQ(v.columns.size(), 2u);
  EXPECT_EQ(v.columns[0].title, u"id");
  EXPECT_EQ(v.columns[1].width, 200);
  expectPager(v, {u"Page1 - [1000](1-1000) Records", false, true, 1000});
  EXPECT_EQ(b.records.pageSource, WalkKind::Iam);
  EXPECT_EQ(b.ui.eventsOf("rowReplaced").back().text, u" row 1000 inserted");
  EXPECT_EQ(b.app.processRunning, 0);
  EXPECT_EQ(b.app.displayMode, 0);

  std::multiset<std::u16string> seen;
  const auto page1 = firstCells(v);
  seen.insert(page1.begin(), page1.end());

  b.next();
  v = b.view();
  expectPager(v, {u"Page2 - [1000](1001-2000) Records", true, true, 1000});
  EXPECT_EQ(b.ui.outputRows().back(), u"1000 rows to 2000");
  const auto page2 = firstCells(v);
  seen.insert(page2.begin(), page2.end());

  b.next();
  v = b.view();
  expectPager(v, {u"Page3 - [500](2001-2500) Records", true, false, 500});
  EXPECT_EQ(b.ui.outputRows().back(), u"2000 rows to 2500");
  const auto page3 = firstCells(v);
  seen.insert(page3.begin(), page3.end());
  // Every row once over the three pages.
  ASSERT_EQ(seen.size(), 2500u);
  for (int i = 1; i <= 2500; ++i) EXPECT_EQ(seen.count(wide::number(i)), 1u) << i;

  b.previous();
  v = b.view();
  expectPager(v, {u"Page2 - [1000](1001-2000) Records", true, true, 1000});
  EXPECT_EQ(firstCells(v), page2);

  b.previous();
  v = b.view();
  expectPager(v, {u"Page1 - [1000](1-1000) Records", false, true, 1000});
  EXPECT_EQ(b.ui.outputRows().back(), u"0 rows to 1000");
  EXPECT_EQ(firstCells(v), page1);
  EXPECT_EQ(b.records.pageBookmarks.size(), 2u);
  EXPECT_EQ(b.app.processRunning, 0);
}

TEST(RecordsViewTest, NextIsEnabledOnlyWhenARowIsLeftOver) {
  struct Case {
    int rows;
    bool next;
  };
  for (const Case c : {Case{1000, false}, Case{1001, true}, Case{999, false}}) {
    Browse b;
    ASSERT_TRUE(b.open(oneTable(numberedTable(u"T", c.rows))));
    b.click(b.userTable(u"T"));
    const RecordsViewState v = b.view();
    const int shown = std::min(c.rows, 1000);
    EXPECT_EQ(v.pageLabel, wide::format("Page1 - [%d](1-%d) Records", shown, shown)) << c.rows;
    EXPECT_EQ(v.nextEnabled, c.next) << c.rows;
    if (!c.next) continue;
    b.next();
    EXPECT_EQ(b.view().pageLabel, u"Page2 - [1](1001-1001) Records");
    EXPECT_FALSE(b.view().nextEnabled);
  }
}

// The 1000th row is the last row of its data page. Nothing after it: no
// start of a next page is kept. An empty data page after it: the first page
// ends before reading it and keeps its start, so Next is offered and shows
// no rows.
TEST(RecordsViewTest, PageEndingOnTheLastRowOfADataPage) {
  for (const bool emptyPageFollows : {false, true}) {
    Browse b;
    ASSERT_TRUE(b.open(oneTable(numberedTable(u"T", 2000)), false,
                       [emptyPageFollows](std::vector<std::uint8_t>& bytes, const synth::DatabaseBuilder& built) {
                         // Cut the slot arrays so that row 1000 closes a page; the
                         // pages after it are either no data pages any more or
                         // one empty data page.
                         std::vector<std::uint32_t> pages = built.tables().at(0).dataPages;
                         std::sort(pages.begin(), pages.end());
                         int before = 0;
                         bool cut = false;
                         bool emptyWritten = false;
                         for (std::uint32_t p : pages) {
                           std::uint8_t* h = bytes.data() + std::size_t(p) * 8192;
                           const int slots = h[22] | (h[23] << 8);
                           int keep = slots;
                           if (cut) {
                             keep = 0;
                             if (!emptyPageFollows || emptyWritten) h[1] = 0;  // no data page
                             emptyWritten = true;
                           } else if (before + slots >= 1000) {
                             keep = 1000 - before;
                             cut = true;
                           }
                           before += keep;
                           h[22] = static_cast<std::uint8_t>(keep);
                           h[23] = static_cast<std::uint8_t>(keep >> 8);
                         }
                         ASSERT_TRUE(cut);
                       }));
    b.click(b.userTable(u"T"));
    const std::string what = emptyPageFollows ? "empty page follows" : "nothing follows";
    RecordsViewState v = b.view();
    EXPECT_EQ(v.pageLabel, u"Page1 - [1000](1-1000) Records") << what;
    EXPECT_EQ(b.records.pageSource, WalkKind::Iam) << what;
    EXPECT_EQ(v.nextEnabled, emptyPageFollows) << what;
    EXPECT_EQ(b.records.pageBookmarks.size(), emptyPageFollows ? 2u : 1u) << what;
    if (!emptyPageFollows) continue;
    b.next();
    v = b.view();
    EXPECT_EQ(v.pageLabel, u"Page2 - [0](1001-1000) Records");
    EXPECT_TRUE(v.rows.empty());
    EXPECT_FALSE(v.nextEnabled);
    EXPECT_TRUE(v.previousEnabled);
    EXPECT_EQ(b.ui.outputRows().back(), u"1000 rows to 1000");
  }
}

TEST(RecordsViewTest, ClusteredTableReadsItsChainAndReportsTheCountAlone) {
  synth::TableDescription t = numberedTable(u"Keyed", 1500);
  t.indexes = {{u"PK_Keyed", {u"id"}, true, true, true, false}};
  Browse b;
  ASSERT_TRUE(b.open(oneTable(t)));
  const std::size_t mark = b.ui.outputRows().size();
  b.click(b.userTable(u"Keyed"));
  EXPECT_EQ(b.records.pageSource, WalkKind::Chain);
  EXPECT_EQ(b.rowsSince(mark), (std::vector<std::u16string>{u"Please wait while Keyed folder is scanning.", u"1000",
                                                            u"Keyed[1000]", u"扫描文件顺利完成。"}));
  const RecordsViewState v = b.view();
  // The chain keeps key order.
  const auto cells = firstCells(v);
  ASSERT_EQ(cells.size(), 1000u);
  EXPECT_EQ(cells.front(), u"1");
  EXPECT_EQ(cells.back(), u"1000");
  EXPECT_TRUE(v.nextEnabled);
  b.next();
  EXPECT_EQ(b.view().pageLabel, u"Page2 - [500](1001-1500) Records");
  EXPECT_EQ(firstCells(b.view()).front(), u"1001");
}

TEST(RecordsViewTest, PlaceholdersShowOnTheFirstPageOnly) {
  synth::TableDescription t;
  t.name = u"Pictures";
  t.columns = {column(u"id", kInt, 0, false), column(u"pic", kImage)};
  for (int i = 1; i <= 1001; ++i) t.rows.push_back({num(i), synth::SqlValue::raw({0x0A, 0x0B, 0x0C})});
  Browse b;
  ASSERT_TRUE(b.open(oneTable(t)));
  b.click(b.userTable(u"Pictures"));
  RecordsViewState v = b.view();
  ASSERT_EQ(v.rows.size(), 1000u);
  EXPECT_EQ(v.rows[0][1], u"<BINARY DATA>");
  b.next();
  v = b.view();
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0][1], u"0x0A0B0C");
  b.previous();
  EXPECT_EQ(b.view().rows[0][1], u"0x0A0B0C");  // paging reads outside display mode
}

TEST(RecordsViewTest, ComputedColumnGetsNoGridColumnAndNoCell) {
  synth::TableDescription t;
  t.name = u"Calc";
  synth::ColumnDescription twice = column(u"twice", kInt);
  twice.computedText = u"([id]*(2))";
  t.columns = {column(u"id", kInt, 0, false), column(u"name", kNVarChar, 10), twice};
  t.rows = {{num(1), text(u"one"), synth::SqlValue::null()}, {num(2), text(u"two"), synth::SqlValue::null()}};
  Browse b;
  ASSERT_TRUE(b.open(oneTable(t)));
  b.click(b.userTable(u"Calc"));
  const RecordsViewState v = b.view();
  ASSERT_EQ(v.columns.size(), 2u);
  EXPECT_EQ(v.columns[1].title, u"name");
  EXPECT_EQ(b.records.recordColumnCount, 3);
  ASSERT_EQ(v.rows.size(), 2u);
  std::set<std::vector<std::u16string>> rows(v.rows.begin(), v.rows.end());
  EXPECT_EQ(rows, (std::set<std::vector<std::u16string>>{{u"1", u"one"}, {u"2", u"two"}}));
}

TEST(RecordsViewTest, DeletedRowsCarryTheirOriginIntoTheGrid) {
  synth::TableDescription t = numberedTable(u"Customers", 3);
  t.ghostRows = {1};
  Browse b;
  b.app.showDeletedRecords = 1;
  ASSERT_TRUE(b.open(oneTable(t)));
  b.click(b.userTable(u"Customers"));
  const RecordsViewState v = b.view();
  ASSERT_EQ(v.rows.size(), 3u);
  ASSERT_EQ(v.rowOrigins.size(), 3u);
  for (std::size_t r = 0; r < v.rows.size(); ++r) {
    const bool deleted = v.rows[r][0] == u"2";
    EXPECT_EQ(v.rowOrigins[r].origin, deleted ? RecordOrigin::Deleted : RecordOrigin::Live)
        << wide::toUtf8(v.rows[r][0]);
    EXPECT_GT(v.rowOrigins[r].page.pageNumber, 0);
    EXPECT_EQ(b.browser.recordsModel.rowOriginText(r).empty(), !deleted);
  }
}

TEST(RecordsViewTest, ColumnsNodeShowsNothingButRunsTheTail) {
  Browse b;
  ASSERT_TRUE(b.open(oneTable(numberedTable(u"T", 3))));
  TreeNode table = b.userTable(u"T");
  b.click(table);
  ASSERT_EQ(b.view().rows.size(), 3u);
  const std::size_t mark = b.ui.outputRows().size();
  b.click(b.child(table, u"Columns"));
  EXPECT_EQ(b.rowsSince(mark), (std::vector<std::u16string>{u"Please wait while Columns folder is scanning.",
                                                            u"Columns[0]", u"扫描文件顺利完成。"}));
  const RecordsViewState v = b.view();
  EXPECT_EQ(v.pageLabel, u"Page1 - [0](0-0) Records");
  EXPECT_TRUE(v.rows.empty());
  EXPECT_FALSE(v.nextEnabled);
  EXPECT_TRUE(b.records.pageBookmarks.empty());  // the previous table's pages are gone
}

TEST(RecordsViewTest, ASecondClickWhileBusyIsRefusedAndSnapsTheSelectionBack) {
  Browse b;
  ASSERT_TRUE(b.open(oneTable(numberedTable(u"T", 3))));
  TreeNode table = b.userTable(u"T");
  ASSERT_TRUE(b.records.beginLoad(table));
  EXPECT_EQ(b.app.processRunning, 1);  // busy before any worker runs
  EXPECT_FALSE(b.records.beginLoad(b.browser.tree.groups.views));
  EXPECT_EQ(b.ui.eventsOf("info").back().text, u"Please wait for the running process.");
  EXPECT_EQ(b.tree.selected(), table);
  EXPECT_FALSE(b.records.beginNextPage());
  EXPECT_FALSE(b.records.beginPreviousPage());
  b.records.loadSelection();
  EXPECT_EQ(b.app.processRunning, 0);
  EXPECT_EQ(b.view().rows.size(), 3u);
}

TEST(RecordsViewTest, AdvancedModeReadsTheSweptPageList) {
  Browse b;
  ASSERT_TRUE(b.open(oneTable(numberedTable(u"T", 1200)), true));
  b.click(b.userTable(u"T"));
  EXPECT_EQ(b.records.pageSource, WalkKind::PageList);
  EXPECT_EQ(b.view().pageLabel, u"Page1 - [1000](1-1000) Records");
  b.next();
  EXPECT_EQ(b.view().pageLabel, u"Page2 - [200](1001-1200) Records");
}

// A damaged leaf chain whose last page links back to the first: the chain
// source ends at the page it met before instead of walking forever.
TEST(RecordsViewTest, ChainThatLoopsBackIsReadOnce) {
  synth::TableDescription t = numberedTable(u"Looped", 1500);
  t.indexes = {{u"PK_Looped", {u"id"}, true, true, true, false}};
  Browse b;
  ASSERT_TRUE(b.open(oneTable(t), false, [](std::vector<std::uint8_t>& bytes, const synth::DatabaseBuilder& built) {
    const auto& pages = built.tables().at(0).dataPages;
    ASSERT_GE(pages.size(), 2u);
    const std::size_t last = std::size_t(pages.back()) * 8192;
    const std::uint32_t first = pages.front();
    for (int i = 0; i < 4; ++i) bytes[last + 16 + i] = static_cast<std::uint8_t>(first >> (8 * i));  // nextPage
    bytes[last + 20] = 1;                                                                            // its file id
    bytes[last + 21] = 0;
  }));
  // The damage took: the last leaf page now links to the first.
  const auto& leaves = b.catalog->buildTableDefinition(u"Looped", u"U ").empty() ? std::vector<PageRef>{}
                                                                                 : b.catalog->current.tablePages;
  ASSERT_GE(leaves.size(), 2u);
  const PageRef head = b.catalog->current.chosenAllocUnit.firstPage;
  bool loops = false;
  for (const PageRef& p : leaves)
    if (auto h = b.file->readPageHeader(p); h && h->nextPage == head.pageNumber && h->nextPageFileId == 1) loops = true;
  ASSERT_TRUE(loops);
  b.click(b.userTable(u"Looped"));
  EXPECT_EQ(b.records.pageSource, WalkKind::Chain);
  EXPECT_EQ(b.view().rows.size(), 1000u);
  b.next();
  EXPECT_EQ(b.view().pageLabel, u"Page2 - [500](1001-1500) Records");
  EXPECT_FALSE(b.view().nextEnabled);
}

// Stop during the first page: the page ends with the rows taken so far, and
// the load clears the stop request afterwards.
TEST(RecordsViewTest, StopDuringTheFirstPageKeepsWhatWasTaken) {
  Browse b;
  ASSERT_TRUE(b.open(oneTable(numberedTable(u"T", 1500))));
  b.browser.recordsModel.onChange = [&b](RecordsViewChange change) {
    if (change == RecordsViewChange::Rows && b.browser.recordsModel.rowCount() == 10) b.app.stopRequested = 1;
  };
  b.click(b.userTable(u"T"));
  b.browser.recordsModel.onChange = nullptr;
  EXPECT_EQ(b.view().rows.size(), 10u);
  EXPECT_EQ(b.view().pageLabel, u"Page1 - [10](1-10) Records");
  EXPECT_EQ(b.app.stopRequested, 0);
  EXPECT_EQ(b.app.processRunning, 0);
  EXPECT_FALSE(b.view().nextEnabled);
}

// A zeroed page in the middle of a clustered table's leaf chain: the pages
// behind it still show, taken from the table's IAM chain; only the rows of
// the zeroed page are gone.
TEST(RecordsViewTest, ChainCutByAZeroedPageGoesOnThroughTheIam) {
  synth::TableDescription t = numberedTable(u"Cut", 1500);
  t.indexes = {{u"PK_Cut", {u"id"}, true, true, true, false}};
  int lost = 0;
  Browse b;
  ASSERT_TRUE(
      b.open(oneTable(t), false, [&lost](std::vector<std::uint8_t>& bytes, const synth::DatabaseBuilder& built) {
        const auto& pages = built.tables().at(0).dataPages;
        ASSERT_GE(pages.size(), 3u);
        std::uint8_t* h = bytes.data() + std::size_t(pages[1]) * 8192;
        lost = h[22] | (h[23] << 8);  // its slot count
        std::fill(h, h + 8192, std::uint8_t{0});
      }));
  ASSERT_GT(lost, 0);
  b.click(b.userTable(u"Cut"));
  EXPECT_EQ(b.records.pageSource, WalkKind::Chain);
  EXPECT_EQ(b.view().rows.size(), 1000u);
  b.next();
  const int rest = 500 - lost;
  EXPECT_EQ(b.view().rows.size(), std::size_t(rest));
  EXPECT_EQ(b.view().pageLabel, wide::format("Page2 - [%d](1001-%d) Records", rest, 1000 + rest));
  EXPECT_FALSE(b.view().nextEnabled);
}

}  // namespace
