#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "common/CKelvraTarnwellProjApp.h"
#include "common/PathText.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "corpus/CorpusFiles.h"
#include "testing/DatabaseBuilder.h"
#include "testing/TestFiles.h"
#include "workflow/Workspace.h"

namespace {

const std::filesystem::path kWork = std::filesystem::path(VANTREL_TEST_WORK_DIR) / "workspace";

// Records, with every info box, whether an operation was still marked
// running when the box was shown.
class BoxWatchingUiPort : public RecordingUiPort {
 public:
  explicit BoxWatchingUiPort(CKelvraTarnwellProjApp* app) : RecordingUiPort(app), app_(app) {}
  void infoBox(const std::u16string& text) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busyAtBox_.push_back(app_->processRunning.load());
    }
    RecordingUiPort::infoBox(text);
  }
  std::vector<int> busyAtBoxes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busyAtBox_;
  }

 private:
  CKelvraTarnwellProjApp* app_;
  mutable std::mutex mutex_;
  std::vector<int> busyAtBox_;
};

struct Fixture {
  CKelvraTarnwellProjApp app;
  BoxWatchingUiPort ui{&app};
  Workspace workspace{app, ui};
  Fixture() {
    app.collationMap[872468488] = {u"SQL_Latin1_General_CP1_CI_AS", 1252};
    ui.onOpenError = [this] { workspace.releaseEngineObjects(); };
  }
};

// A corpus file unpacked by the shared, locked unpacking of the corpus tests;
// empty when the corpus is absent.
std::filesystem::path corpusFile(const std::string& name) {
  if (!corpus::corpusReady()) return {};
  const std::filesystem::path out = corpus::kUnpacked / name;
  return std::filesystem::exists(out) ? out : std::filesystem::path();
}

TEST(WorkspaceTest, OpenWhileRunningAsksToWait) {
  Fixture f;
  f.app.processRunning = 1;
  EXPECT_FALSE(f.workspace.startOpen(false));
  ASSERT_EQ(f.ui.eventsOf("info").size(), 1u);
  EXPECT_EQ(f.ui.eventsOf("info")[0].text, u"Please wait for the running process.");
  EXPECT_TRUE(f.ui.outputRows().empty());
}

TEST(WorkspaceTest, UnopenableFileEndsWithTerminatedLineAndBox) {
  Fixture f;
  f.app.dataFilePath = u"/nonexistent/db.mdf";
  f.app.recoveryMode = 0;  // counts as standard
  auto dir = testfiles::freshFolder(kWork, "unopenable");
  f.app.logFolder = pathText(dir);
  ASSERT_TRUE(f.workspace.startOpen(false));

  EXPECT_EQ(f.ui.outputRows(), (std::vector<std::u16string>{
                                   u"/nonexistent/db.mdf File is selected for recovery....",
                                   u"Browse File Path:\t/nonexistent/db.mdf\r\n",
                                   u"Standard mode is selected for file recovery.",
                                   u"Scanning of file starts...",
                                   u"扫描过程终止",
                               }));
  ASSERT_EQ(f.ui.eventsOf("openError").size(), 1u);
  EXPECT_EQ(f.ui.eventsOf("openError")[0].text, u"File cannot be open...........");
  // The engine's own error box comes before the run's box.
  auto events = f.ui.events();
  std::vector<std::string> boxes;
  for (const auto& e : events)
    if (e.kind == "openError" || e.kind == "info") boxes.push_back(e.kind);
  EXPECT_EQ(boxes, (std::vector<std::string>{"openError", "info"}));
  EXPECT_EQ(f.ui.eventsOf("info")[0].text, u"扫描过程终止");
  EXPECT_EQ(f.app.processRunning, 0);
  EXPECT_EQ(f.workspace.engineHolder.catalog, nullptr);
}

TEST(WorkspaceTest, AdvancedModeSetsScanModeAndLine) {
  Fixture f;
  auto dir = testfiles::freshFolder(kWork, "advanced");
  std::vector<std::uint8_t> zeros(8192 * 3, 0);
  testfiles::writeAll(dir / "zeros.mdf", zeros);
  f.app.dataFilePath = pathText(dir / "zeros.mdf");
  f.app.recoveryMode = 2;
  f.app.logFolder = pathText(dir);
  ASSERT_TRUE(f.workspace.startOpen(false));
  auto rows = f.ui.outputRows();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[2], u"Advanced mode is selected for file recovery.");
  EXPECT_EQ(f.workspace.engineHolder.scanMode, 1);
  EXPECT_EQ(f.workspace.advancedMode, 1);
  // A file of zeros has no system page: not a database.
  EXPECT_EQ(rows.back(), u"扫描过程终止");
}

TEST(WorkspaceTest, StopAsksAndThenRequestsStop) {
  Fixture f;
  f.workspace.stopCommand();
  EXPECT_TRUE(f.ui.eventsOf("ask").empty());  // nothing runs: nothing to ask
  f.app.processRunning = 1;
  f.ui.yesNoAnswer = false;
  f.workspace.stopCommand();
  EXPECT_EQ(f.app.processRunning, 1);
  f.ui.yesNoAnswer = true;
  f.workspace.stopCommand();
  EXPECT_EQ(f.ui.eventsOf("ask").back().text, u"Are you sure to stop the running process?");
  EXPECT_EQ(f.app.processRunning, 0);
  EXPECT_EQ(f.app.stopRequested, 1);
}

TEST(WorkspaceTest, WholeRunOnRealFileWritesLinesInOrder) {
  std::filesystem::path file = corpusFile("ahaoouba__sqldata__pubs.mdf");
  if (file.empty()) GTEST_SKIP() << "corpus not present at " << VANTREL_CORPUS_DIR;
  Fixture f;
  f.app.loadCollationMap();
  auto dir = testfiles::freshFolder(kWork, "whole-run");
  f.app.dataFilePath = pathText(file);
  f.app.recoveryMode = 1;
  f.app.logFolder = pathText(dir);
  ASSERT_TRUE(f.workspace.startOpen(true));
  f.workspace.waitIdle();

  auto rows = f.ui.outputRows();
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[0], f.app.dataFilePath + u" File is selected for recovery....");
  EXPECT_EQ(rows[1], u"Browse File Path:\t" + f.app.dataFilePath + u"\r\n");
  EXPECT_EQ(rows[2], u"Standard mode is selected for file recovery.");
  EXPECT_EQ(rows[3], u"Scanning of file starts...");
  EXPECT_EQ(rows[4], u"Database version:  SQL Server 2000");
  EXPECT_EQ(rows[5].rfind(u"Collation Type: ", 0), 0u);
  EXPECT_NE(rows[5], u"Collation Type: Unknown Collation");
  // The tree steps, then the module texts, then completion.
  EXPECT_EQ(std::vector<std::u16string>(rows.begin() + 6, rows.end()),
            (std::vector<std::u16string>{u"Creating Tree.........", u"Process done.........",
                                         u"Retrieving Objects of Sysobjvalues System Tables...........",
                                         u"Retrieving  Objects of Sysobjvalues System Tables has been done...........",
                                         u"Scanning completed for selected mdf file."}));
  ASSERT_EQ(f.ui.eventsOf("info").size(), 1u);
  EXPECT_EQ(f.ui.eventsOf("info").back().text, u"扫描文件顺利完成。");
  // The completion box comes after the run is no longer marked running.
  EXPECT_EQ(f.ui.busyAtBoxes(), (std::vector<int>{0}));
  EXPECT_EQ(f.ui.eventsOf("caption").back().text, u"Scanning completed for selected mdf file");
  EXPECT_EQ(f.app.processRunning, 0);
  EXPECT_EQ(f.app.LegacyLayout, 1);
  ASSERT_NE(f.workspace.engineHolder.catalog, nullptr);
  EXPECT_FALSE(f.workspace.engineHolder.catalog->objects.empty());
  EXPECT_FALSE(f.workspace.engineHolder.catalog->moduleTexts.empty());

  // The tree is filled: the root is the file, the user tables sorted, the
  // tables holding rows bold.
  const DatabaseObjectTree& tree = f.workspace.browser.tree;
  EXPECT_EQ(tree.model.label(tree.groups.root), f.app.dataFilePath);
  std::vector<std::u16string> users;
  for (TreeNode n : tree.model.children(tree.groups.userTables)) {
    users.push_back(tree.model.label(n));
    EXPECT_TRUE(tree.model.bold(n)) << wide::toUtf8(users.back());
  }
  EXPECT_EQ(users,
            (std::vector<std::u16string>{u"authors", u"discounts", u"employee", u"jobs", u"pub_info", u"publishers",
                                         u"roysched", u"sales", u"stores", u"titleauthor", u"titles"}));

  // The log file holds the same lines after its separator.
  auto bytes = testfiles::readAll(pathOf(f.app.logFilePath));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
}

// A label click through the workspace loads on a worker: pub_info keeps
// stale copies of its data pages that the 7.0/2000 rule must leave out.
TEST(WorkspaceTest, ClickedTablesOfARealFileShowTheirRowsOnce) {
  std::filesystem::path file = corpusFile("ahaoouba__sqldata__pubs.mdf");
  if (file.empty()) GTEST_SKIP() << "corpus not present at " << VANTREL_CORPUS_DIR;
  Fixture f;
  f.app.loadCollationMap();
  auto dir = testfiles::freshFolder(kWork, "click");
  f.app.dataFilePath = pathText(file);
  f.app.recoveryMode = 1;
  f.app.logFolder = pathText(dir);
  ASSERT_TRUE(f.workspace.startOpen(false));
  const DatabaseObjectTree& tree = f.workspace.browser.tree;
  struct Case {
    std::u16string table;
    int rows;
  };
  for (const Case& c : {Case{u"pub_info", 8}, Case{u"authors", 23}, Case{u"titles", 18}}) {
    TreeNode node = kNoNode;
    for (TreeNode n : tree.model.children(tree.groups.userTables))
      if (tree.model.label(n) == c.table) node = n;
    ASSERT_NE(node, kNoNode);
    const std::size_t mark = f.ui.outputRows().size();
    ASSERT_TRUE(f.workspace.treeLabelClicked(node, true));
    f.workspace.waitIdle();
    auto rows = f.ui.outputRows();
    const std::u16string count = wide::number(c.rows);
    EXPECT_EQ(
        std::vector<std::u16string>(rows.begin() + static_cast<std::ptrdiff_t>(mark), rows.end()),
        (std::vector<std::u16string>{u"Please wait while " + c.table + u" folder is scanning.", u"0 rows to " + count,
                                     c.table + u"[" + count + u"]", u"扫描文件顺利完成。"}));
    const RecordsViewState v = f.workspace.browser.recordsModel.snapshot();
    EXPECT_EQ(v.pageLabel, u"Page1 - [" + count + u"](1-" + count + u") Records");
    EXPECT_FALSE(v.nextEnabled);
  }
  EXPECT_EQ(f.app.processRunning, 0);
  // A paging command with nothing after the page leaves the view as it is.
  ASSERT_TRUE(f.workspace.nextRecordsCommand(false));
  EXPECT_FALSE(f.workspace.browser.recordsModel.snapshot().nextEnabled);
  EXPECT_EQ(f.app.processRunning, 0);
}

// A synthetic file with a table Orders of 1500 rows and a view AllOrders.
std::filesystem::path writeShop(const std::string& folder) {
  synth::DatabaseDescription d;
  synth::TableDescription t;
  t.name = u"Orders";
  synth::ColumnDescription id;
  id.name = u"id";
  id.nullable = false;
  t.columns = {id};
  for (int i = 1; i <= 1500; ++i) t.rows.push_back({synth::SqlValue::of(wide::number(i))});
  d.tables = {t};
  synth::ModuleDescription v;
  v.name = u"AllOrders";
  v.text = u"CREATE VIEW AllOrders AS SELECT id FROM Orders";
  d.modules = {v};
  synth::DatabaseBuilder builder(d);
  auto dir = testfiles::freshFolder(kWork, folder);
  if (!builder.build().writeTo(dir / "shop.mdf")) return {};
  return dir / "shop.mdf";
}

// Runs Open on the shop file to its end on this thread.
void openShop(Fixture& f, const std::string& folder) {
  const std::filesystem::path file = writeShop(folder);
  ASSERT_FALSE(file.empty());
  f.app.dataFilePath = pathText(file);
  f.app.recoveryMode = 1;
  f.app.logFolder = pathText(file.parent_path());
  ASSERT_TRUE(f.workspace.startOpen(false));
}

// The tree steps of a run over a synthetic file: the run ends with the tree
// filled, and a click after it shows the table's rows.
TEST(WorkspaceTest, RunFillsTheTreeAndAClickShowsRows) {
  Fixture f;
  openShop(f, "tree-steps");
  EXPECT_EQ(f.ui.eventsOf("info").back().text, u"扫描文件顺利完成。");
  const DatabaseObjectTree& tree = f.workspace.browser.tree;
  ASSERT_EQ(tree.model.children(tree.groups.userTables).size(), 1u);
  TreeNode orders = tree.model.firstChild(tree.groups.userTables);
  EXPECT_TRUE(tree.model.bold(orders));
  TreeNode view = tree.model.firstChild(tree.groups.views);
  EXPECT_EQ(tree.model.label(view), u"AllOrders");

  ASSERT_TRUE(f.workspace.treeLabelClicked(orders, false));
  EXPECT_EQ(f.workspace.browser.recordsModel.snapshot().pageLabel, u"Page1 - [1000](1-1000) Records");
  ASSERT_TRUE(f.workspace.nextRecordsCommand(false));
  EXPECT_EQ(f.workspace.browser.recordsModel.snapshot().pageLabel, u"Page2 - [500](1001-1500) Records");
  ASSERT_TRUE(f.workspace.previousRecordsCommand(false));
  EXPECT_EQ(f.workspace.browser.recordsModel.snapshot().pageLabel, u"Page1 - [1000](1-1000) Records");
  ASSERT_TRUE(f.workspace.treeLabelClicked(view, false));
  EXPECT_EQ(f.workspace.browser.recordsModel.snapshot().text, u"CREATE VIEW AllOrders AS SELECT id FROM Orders");

  // A new Open empties the tree and the view before anything else.
  f.app.dataFilePath = u"/nonexistent/x.mdf";
  ASSERT_TRUE(f.workspace.startOpen(false));
  EXPECT_EQ(tree.model.size(), 0u);
  EXPECT_TRUE(f.workspace.browser.recordsModel.snapshot().rows.empty());
  EXPECT_TRUE(f.workspace.browser.recordsModel.snapshot().text.empty());
}

// Holds a records worker after it put its first row in the grid, until the
// test lets it go. Going out of scope lets it go and waits for it.
class WorkerLatch {
 public:
  explicit WorkerLatch(Fixture& f) : f_(f) {
    RecordsViewModel& model = f.workspace.browser.recordsModel;
    model.onChange = [this, &model](RecordsViewChange change) {
      if (change != RecordsViewChange::Rows || std::this_thread::get_id() == testThread_) return;
      if (model.rowCount() != 1 || held_.exchange(true)) return;
      reached_.set_value();
      released_.wait();
    };
  }
  ~WorkerLatch() {
    release();
    f_.workspace.waitIdle();
    f_.workspace.browser.recordsModel.onChange = nullptr;
  }
  // Returns once the worker is held.
  void waitUntilHeld() { reachedFuture_.wait(); }
  void release() {
    if (!releasedOnce_.exchange(true)) release_.set_value();
  }

 private:
  Fixture& f_;
  std::thread::id testThread_ = std::this_thread::get_id();
  std::atomic<bool> held_{false};
  std::atomic<bool> releasedOnce_{false};
  std::promise<void> reached_;
  std::future<void> reachedFuture_ = reached_.get_future();
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

std::size_t countOf(const std::vector<std::u16string>& rows, const std::u16string& text) {
  return static_cast<std::size_t>(std::count(rows.begin(), rows.end(), text));
}

// The click marks the view busy before its worker runs: a second click, and
// the paging commands, are refused while the first load is still going.
TEST(WorkspaceTest, QuickSecondClickIsRefusedWhileTheFirstLoadRuns) {
  Fixture f;
  openShop(f, "quick-clicks");
  const DatabaseObjectTree& tree = f.workspace.browser.tree;
  const TreeNode orders = tree.model.firstChild(tree.groups.userTables);
  const TreeNode view = tree.model.firstChild(tree.groups.views);
  const std::size_t mark = f.ui.outputRows().size();
  const std::size_t boxes = f.ui.eventsOf("info").size();
  {
    WorkerLatch latch(f);
    ASSERT_TRUE(f.workspace.treeLabelClicked(orders, true));
    EXPECT_EQ(f.app.processRunning, 1);
    latch.waitUntilHeld();
    EXPECT_FALSE(f.workspace.treeLabelClicked(view, true));
    EXPECT_FALSE(f.workspace.nextRecordsCommand(true));
    EXPECT_FALSE(f.workspace.previousRecordsCommand(true));
    EXPECT_EQ(tree.model.selected(), orders);  // the selection went back
  }
  const auto info = f.ui.eventsOf("info");
  ASSERT_EQ(info.size(), boxes + 3);
  for (std::size_t i = boxes; i < info.size(); ++i) EXPECT_EQ(info[i].text, u"Please wait for the running process.");
  const auto rows = f.ui.outputRows();
  const std::vector<std::u16string> since(rows.begin() + static_cast<std::ptrdiff_t>(mark), rows.end());
  EXPECT_EQ(since, (std::vector<std::u16string>{u"Please wait while Orders folder is scanning.", u"0 rows to 1000",
                                                u"Orders[1000]", u"扫描文件顺利完成。"}));
  EXPECT_EQ(f.workspace.browser.recordsModel.snapshot().pageLabel, u"Page1 - [1000](1-1000) Records");
  EXPECT_EQ(f.app.processRunning, 0);
}

// Stop clears the busy flag while the stopped load is still ending its page.
// A click in that window waits for it: the new load starts after the old one
// has written its last line, and ends marked idle.
TEST(WorkspaceTest, ClickAfterStopWaitsForTheStoppedLoad) {
  Fixture f;
  openShop(f, "click-after-stop");
  const DatabaseObjectTree& tree = f.workspace.browser.tree;
  const TreeNode orders = tree.model.firstChild(tree.groups.userTables);
  const TreeNode view = tree.model.firstChild(tree.groups.views);
  const std::size_t mark = f.ui.outputRows().size();
  bool secondStarted = false;
  {
    WorkerLatch latch(f);
    ASSERT_TRUE(f.workspace.treeLabelClicked(orders, true));
    latch.waitUntilHeld();
    f.ui.yesNoAnswer = true;
    f.workspace.stopCommand();
    ASSERT_EQ(f.app.processRunning, 0);
    std::thread click([&] { secondStarted = f.workspace.treeLabelClicked(view, false); });
    latch.release();
    click.join();
  }
  EXPECT_TRUE(secondStarted);
  const auto rows = f.ui.outputRows();
  const std::vector<std::u16string> since(rows.begin() + static_cast<std::ptrdiff_t>(mark), rows.end());
  EXPECT_EQ(since,
            (std::vector<std::u16string>{u"Please wait while Orders folder is scanning.", u"0 rows to 1", u"Orders[1]",
                                         u"扫描文件顺利完成。", u"Please wait while AllOrders folder is scanning.",
                                         u"AllOrders[0]", u"扫描文件顺利完成。"}));
  EXPECT_EQ(countOf(since, u"扫描文件顺利完成。"), 2u);
  EXPECT_EQ(f.workspace.browser.recordsModel.snapshot().text, u"CREATE VIEW AllOrders AS SELECT id FROM Orders");
  EXPECT_EQ(f.app.processRunning, 0);
  EXPECT_EQ(f.app.stopRequested, 0);
}

}  // namespace
