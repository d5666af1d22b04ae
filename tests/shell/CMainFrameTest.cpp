/*
 * Drives the main frame end to end: its layout and captions, the refusal of commands while a
 * process runs, scanning a database file into the object tree, loading and paging table rows, the
 * tree and row filters, the close confirmation, the about box and the splash screen. Each test
 * builds a Frame holder that injects FakeBoxes and a URL recorder through MainFrameOptions, turns
 * the splash off and shows the window. Scans and loads run on a worker; tests start one with
 * runCommand or a tree click and wait with SHELL_WAIT_IDLE before reading the results. Tree nodes
 * are reached by label paths from the model's single top node.
 */
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include "ShellTestSupport.h"
#include "corpus/CorpusFiles.h"
#include "shell/CFileView.h"
#include "shell/CKelvraAboutDlg.h"
#include "shell/CKelvraStatic.h"
#include "shell/CMainFrame.h"
#include "shell/COutputWnd.h"
#include "shell/CRibbonBar.h"
#include "shell/CRibbonStatusBarCls.h"
#include "shell/CaptionBar.h"
#include "shell/ObjectTreeModel.h"
#include "shell/ShellSettings.h"

using shelltest::FakeBoxes;

namespace {

// The first text refuses commands that would start work or open files; the second refuses help and
// about.
const QString kPleaseWait = QStringLiteral("Please wait for the running process.");
const QString kStopToContinue = QStringLiteral("Please stop the running process to continue the process.");

// The frame is declared last, so it is destroyed before the URL list, boxes and app it uses.
// openUrl captures this, so a Frame must stay where it was built.
struct Frame {
  CKelvraTarnwellProjApp app;
  FakeBoxes boxes;
  std::vector<QUrl> urls;
  std::unique_ptr<CMainFrame> frame;

  Frame() {
    MainFrameOptions options;
    options.boxes = &boxes;
    options.openUrl = [this](const QUrl& url) { urls.push_back(url); };
    // The splash is off so its timer does not interfere; the splash test builds its own frame with
    // default options.
    options.showSplash = false;
    frame = std::make_unique<CMainFrame>(app, options);
    frame->resize(1200, 800);
    frame->show();
  }
  ObjectTreeModel& model() { return *frame->treeModel(); }
  ObjectTreeView& view() { return *frame->fileView()->tree(); }
  CKelvraStatic& pager() { return *frame->pager(); }
  // Starts at row 0 under the invisible root, the tree's one top node, and descends one child per
  // label.
  QModelIndex node(const QStringList& labels) {
    QModelIndex at = model().index(0, 0);
    for (const QString& l : labels) at = shelltest::childNamed(model(), at, l);
    return at;
  }
  // Clicking the label loads the node's content, while clickCheckBox hits only the check box,
  // which toggles check states and loads nothing; both scroll first so the rectangle is inside the
  // viewport.
  void clickLabel(const QModelIndex& index) {
    view().scrollTo(index);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, view().labelRect(index).center());
  }
  void clickCheckBox(const QModelIndex& index) {
    view().scrollTo(index);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, view().checkBoxRect(index).center());
  }
};

}  // namespace

class CMainFrameTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Keeps settings, such as the look key read in the layout test, inside a work folder.
  void initTestCase() { shelltest::isolateSettings(shelltest::workFolder("settings")); }

  void layoutHasTheCommandsPanesAndCaption() {
    Frame f;
    QCOMPARE(f.frame->windowTitle(), qt(kProductTitle));
    QCOMPARE(f.frame->captionBar()->text(),
             QStringLiteral("Select MDF database file to continue the recovery process."));
    CRibbonBar& ribbon = *f.frame->ribbon();
    QCOMPARE(ribbon.tabs()->tabText(0), QStringLiteral("MS SQL Database Recovery"));
    // The ribbon exposes exactly these command ids, in this order, and button(id) finds each by
    // the same id.
    QCOMPARE(ribbon.commands(), (QList<int>{313, 314, 315, 340, 341, 342, 319, 320}));
    QCOMPARE(ribbon.button(313)->text(), QString::fromUtf16(u"打开"));
    QCOMPARE(ribbon.button(313)->toolTip(), QStringLiteral("Open Database file"));
    QCOMPARE(ribbon.button(320)->toolTip(), QString::fromUtf16(u"About VantrelSQL数据库修复软件支持病毒数据库恢复"));
    QCOMPARE(ribbon.button(313)->iconSize(), QSize(32, 32));
    QCOMPARE(f.frame->treeDock()->windowTitle(), QStringLiteral("MS SQL Database Objects"));
    QCOMPARE(f.frame->outputDock()->windowTitle(), QStringLiteral("Output"));
    // With no features the docks cannot be moved, floated or closed.
    QCOMPARE(f.frame->treeDock()->features(), QDockWidget::NoDockWidgetFeatures);
    QCOMPARE(f.frame->outputDock()->features(), QDockWidget::NoDockWidgetFeatures);
    QVERIFY(!f.frame->ribbonStatusBar()->progressBar()->isVisible());
    QVERIFY(f.pager().textBox()->isVisible());
    QVERIFY(!f.pager().grid()->isVisible());
    // Building the frame stores the look value 216 in the settings.
    QCOMPARE(QSettings().value(shellsettings::kApplicationLookKey).toInt(), 216);
  }

  void everyBusyCommandIsRefusedWithItsText() {
    struct Case {
      const char* name;
      std::function<void(Frame&)> command;
      QString text;
    };
    const std::vector<Case> cases = {
        {"open", [](Frame& f) { f.frame->runCommand(kCmdOpen); }, kPleaseWait},
        {"save", [](Frame& f) { f.frame->runCommand(kCmdSave); }, kPleaseWait},
        {"csv", [](Frame& f) { f.frame->runCommand(kCmdSaveCsv); }, kPleaseWait},
        {"load snapshot", [](Frame& f) { f.frame->runCommand(kCmdLoadSnapshot); }, kPleaseWait},
        {"save snapshot", [](Frame& f) { f.frame->runCommand(kCmdSaveSnapshot); }, kPleaseWait},
        {"next", [](Frame& f) { f.frame->nextRecords(); }, kPleaseWait},
        {"previous", [](Frame& f) { f.frame->previousRecords(); }, kPleaseWait},
        {"help", [](Frame& f) { f.frame->runCommand(kCmdHelp); }, kStopToContinue},
        {"about", [](Frame& f) { f.frame->runCommand(kCmdAbout); }, kStopToContinue},
        {"close", [](Frame& f) { QVERIFY(!f.frame->close()); },
         QStringLiteral("Please stop the running process to close the application.")},
    };
    // Each case gets a fresh frame with processRunning set before the command, so earlier refusals
    // cannot leak into its box list.
    for (const Case& c : cases) {
      Frame f;
      bool dialogShown = false;
      // Any attempt to open the settings or a file chooser flips dialogShown instead of blocking
      // the test; the assignment's value true is the settings result.
      f.frame->openSettings = [&] { return dialogShown = true; };
      f.frame->chooseFile = [&](const QString&, const QString&, bool, const QString&) {
        dialogShown = true;
        return QString();
      };
      f.app.processRunning = 1;
      c.command(f);
      // The case name is the failure message, so a failure names its command; exactly one box with
      // the case's text is expected.
      QVERIFY2(f.boxes.texts() == QStringList{c.text}, c.name);
      QVERIFY2(!dialogShown, c.name);
      QVERIFY2(f.urls.empty(), c.name);
      QVERIFY2(!f.frame->aboutBox()->isVisible(), c.name);
      QVERIFY2(f.frame->isVisible(), c.name);
      // The refusal leaves the run flag untouched; it is reset to 0 so the frame is torn down
      // idle.
      QCOMPARE(f.app.processRunning.load(), 1);
      f.app.processRunning = 0;
    }
  }

  void stopIsEnabledExactlyWhileARunOrALoadIsRunning() {
    const auto folder = shelltest::workFolder("stop");
    const auto shop = shelltest::writeShop(folder);
    QVERIFY(!shop.empty());
    Frame f;
    QToolButton* stop = f.frame->ribbon()->button(kCmdStop);
    QVERIFY(!stop->isEnabled());
    // The caption requests are handled on the UI thread while the worker
    // waits: the state seen there is the state during the operation.
    std::vector<bool> enabledDuring;
    // Samples the stop button at the caption texts shown while the tree is built and while rows
    // load, i.e. in the middle of each operation.
    QObject::connect(f.frame->captionBar(), &CaptionBar::textChanged, [&](const QString& text) {
      if (text == QStringLiteral("Creating Tree.........") || text.startsWith(QStringLiteral(" row ")))
        enabledDuring.push_back(stop->isEnabled());
    });
    shelltest::prepareOpen(*f.frame, shop, folder);
    f.frame->runCommand(kCmdOpen);
    // Stop is enabled as soon as runCommand returns, because the scan already runs on its worker.
    QVERIFY(stop->isEnabled());
    SHELL_WAIT_IDLE(*f.frame);
    QVERIFY(!stop->isEnabled());
    const std::size_t duringRun = enabledDuring.size();
    // At least one sample is taken during the scan, and the load below must add more.
    QVERIFY(duringRun > 0);

    f.clickLabel(f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), QStringLiteral("Orders")}));
    QVERIFY(stop->isEnabled());
    SHELL_WAIT_IDLE(*f.frame);
    QVERIFY(!stop->isEnabled());
    QVERIFY(enabledDuring.size() > duringRun);
    // Every sample, from both the scan and the load, saw stop enabled.
    for (bool e : enabledDuring) QVERIFY(e);
  }

  void scanFillsTheTreeInDisplayOrderAndChecksPropagate() {
    const auto folder = shelltest::workFolder("scan");
    std::filesystem::path file;
    // The first corpus file is used when a corpus is present; otherwise the generated shop
    // database.
    if (corpus::corpusReady() && !corpus::corpusFiles().empty())
      file = corpus::corpusFiles().front();
    else
      file = shelltest::writeShop(folder);
    QVERIFY(!file.empty());
    Frame f;
    shelltest::prepareOpen(*f.frame, file, folder);
    f.frame->runCommand(kCmdOpen);
    SHELL_WAIT_IDLE(*f.frame);
    QVERIFY(f.boxes.shown(QString::fromUtf16(u"扫描文件顺利完成。")));
    QCOMPARE(f.frame->captionBar()->text(), QStringLiteral("Scanning completed for selected mdf file"));
    QVERIFY(f.frame->outputPane()->lines().contains(QStringLiteral("Scanning of file starts...")));

    // The view shows every node of the core tree, in the core's order, with
    // its bold mark.
    ObjectTreeModel& model = f.model();
    const ObjectTree& tree = f.frame->workspace().browser.tree.model;
    int tables = 0, boldTables = 0;
    // Walks the core tree from kNoNode and the view model from the invalid root index in step,
    // comparing child counts, labels and bold marks row by row; children of the user-tables group
    // are counted along the way.
    std::function<void(TreeNode, const QModelIndex&)> compare = [&](TreeNode node, const QModelIndex& index) {
      const std::vector<TreeNode> children = tree.children(node);
      QCOMPARE(model.rowCount(index), static_cast<int>(children.size()));
      for (std::size_t i = 0; i < children.size(); ++i) {
        const QModelIndex child = model.index(static_cast<int>(i), 0, index);
        QCOMPARE(child.data().toString(), qt(tree.label(children[i])));
        QCOMPARE(child.data(Qt::FontRole).value<QFont>().bold(), tree.bold(children[i]));
        if (model.nodeAt(index) == f.frame->workspace().browser.tree.groups.userTables) {
          ++tables;
          if (tree.bold(children[i])) ++boldTables;
        }
        compare(children[i], child);
      }
    };
    compare(kNoNode, QModelIndex());
    const QModelIndex root = model.index(0, 0);
    QCOMPARE(shelltest::childLabels(model, root),
             (QStringList{QStringLiteral("Views"), QStringLiteral("Programmability"), QStringLiteral("Tables")}));
    QCOMPARE(shelltest::childLabels(model, f.node({QStringLiteral("Tables")})),
             (QStringList{QStringLiteral("System Tables"), QStringLiteral("User Tables")}));
    QVERIFY(tables > 0);
    // Together these show the group holds tables and at least one of them is drawn bold.
    QVERIFY(boldTables > 0);

    // Checking "User Tables" through its box checks every table under it;
    // unchecking one "Columns" leaves that table and the group partly checked.
    const QModelIndex userTables = f.node({QStringLiteral("Tables"), QStringLiteral("User Tables")});
    f.clickCheckBox(userTables);
    QCOMPARE(userTables.data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));
    for (int r = 0; r < model.rowCount(userTables); ++r)
      QCOMPARE(model.index(r, 0, userTables).data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));
    const QModelIndex table = model.index(0, 0, userTables);
    f.view().expand(table);
    const QModelIndex columns = shelltest::childNamed(model, table, QStringLiteral("Columns"));
    QVERIFY(columns.isValid());
    f.clickCheckBox(columns);
    QCOMPARE(columns.data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Unchecked));
    // "Columns" was the table's only descendant: the table is unchecked now,
    // its group partly checked.
    QCOMPARE(table.data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Unchecked));
    // More than one table is needed for the group to end up partly checked rather than unchecked.
    QVERIFY(model.rowCount(userTables) > 1);
    QCOMPARE(userTables.data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::PartiallyChecked));
    // The core tree's check flags match the view: a partly checked group and the emptied table are
    // both unchecked there, while the second table stays checked.
    QVERIFY(!tree.isChecked(f.model().nodeAt(userTables)));
    QVERIFY(!tree.isChecked(f.model().nodeAt(table)));
    QVERIFY(tree.isChecked(f.model().nodeAt(model.index(1, 0, userTables))));
    // A box click loads nothing.
    QVERIFY(!f.frame->outputPane()->lines().last().startsWith(QStringLiteral("Please wait while")));
  }

  void labelClickLoadsATableAndThePagerPagesThroughIt() {
    const auto folder = shelltest::workFolder("paging");
    const auto shop = shelltest::writeShop(folder);
    Frame f;
    shelltest::prepareOpen(*f.frame, shop, folder);
    f.frame->runCommand(kCmdOpen);
    SHELL_WAIT_IDLE(*f.frame);

    const QModelIndex orders =
        f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), QStringLiteral("Orders")});
    QVERIFY(orders.isValid());
    f.clickLabel(orders);
    SHELL_WAIT_IDLE(*f.frame);
    CKelvraStatic& pager = f.pager();
    QTableView& grid = *pager.grid();
    QVERIFY(grid.isVisible());
    QVERIFY(!pager.textBox()->isVisible());
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("id"));
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    // The first grid column is set 200 pixels wide.
    QCOMPARE(grid.columnWidth(0), 200);
    QVERIFY(f.view().selectionModel()->isSelected(orders));
    // The click built the table's structure: its columns show the declared
    // type, and hovering shows the type as stored.
    const QModelIndex columns = shelltest::childNamed(f.model(), orders, QStringLiteral("Columns"));
    QVERIFY(f.model().rowCount(columns) >= 2);
    const QModelIndex name = f.model().index(1, 0, columns);
    // The column label shows the declared type, and its tooltip shows the stored type, here twice
    // the declared length.
    QCOMPARE(name.data(Qt::DisplayRole).toString(), QStringLiteral("name  nvarchar(40)"));
    QCOMPARE(name.data(Qt::ToolTipRole).toString(), QStringLiteral("Stored as nvarchar(80)"));

    // The filter hides the rows of the page that do not hold its text and
    // counts those that do; the next page is filtered by the same text.
    QVERIFY(pager.filterBox()->isVisible());
    pager.filterBox()->setText(QString::fromUtf16(u"订单 5"));
    // Row names are the prefix, a space and the id, so on page 1 (ids 1–1000) the text matches ids
    // starting with 5: 5, 50–59 and 500–599, that is 1 + 10 + 100 = 111 rows.
    QCOMPARE(pager.filterCount()->text(), QStringLiteral("111 of 1000 rows"));
    // Row r holds id r + 1, so row 4 is id 5, row 5 is id 6 and row 499 is id 500.
    QVERIFY(!grid.isRowHidden(4));    // 5
    QVERIFY(grid.isRowHidden(5));     // 6
    QVERIFY(!grid.isRowHidden(499));  // 500
    QTest::mouseClick(pager.nextButton(), Qt::LeftButton);
    SHELL_WAIT_IDLE(*f.frame);
    // Page 2 holds ids 1001–2000, none starting with 5, so the kept filter text matches 0 rows and
    // hides row 0.
    QCOMPARE(pager.filterCount()->text(), QStringLiteral("0 of 1000 rows"));
    QVERIFY(grid.isRowHidden(0));
    pager.filterBox()->clear();
    QVERIFY(!grid.isRowHidden(0));
    // Clearing the filter shows every row again and hides the counter.
    QVERIFY(!pager.filterCount()->isVisible());
    // Returns to page 1 so the page table below starts from the first page.
    QTest::mouseClick(pager.previousButton(), Qt::LeftButton);
    SHELL_WAIT_IDLE(*f.frame);

    struct Page {
      std::function<void()> action;
      QString label;
      QString firstId;
      int rows;
      bool previous, next;
    };
    // 2500 rows give pages of 1000, 1000 and 500; previous is off on page 1, next is off on page
    // 3, and each page's first row holds the first id of its range.
    const std::vector<Page> pages = {
        {[] {}, QStringLiteral("Page1 - [1000](1-1000) Records"), QStringLiteral("1"), 1000, false, true},
        {[&] { QTest::mouseClick(pager.nextButton(), Qt::LeftButton); },
         QStringLiteral("Page2 - [1000](1001-2000) Records"), QStringLiteral("1001"), 1000, true, true},
        {[&] { QTest::mouseClick(pager.nextButton(), Qt::LeftButton); },
         QStringLiteral("Page3 - [500](2001-2500) Records"), QStringLiteral("2001"), 500, true, false},
        {[&] { QTest::mouseClick(pager.previousButton(), Qt::LeftButton); },
         QStringLiteral("Page2 - [1000](1001-2000) Records"), QStringLiteral("1001"), 1000, true, true},
        {[&] { QTest::mouseClick(pager.previousButton(), Qt::LeftButton); },
         QStringLiteral("Page1 - [1000](1-1000) Records"), QStringLiteral("1"), 1000, false, true},
    };
    for (const Page& p : pages) {
      p.action();
      SHELL_WAIT_IDLE(*f.frame);
      QCOMPARE(pager.pageLabel()->text(), p.label);
      QVERIFY(pager.pageLabel()->isVisible());
      QCOMPARE(grid.model()->rowCount(), p.rows);
      QCOMPARE(grid.model()->index(0, 0).data().toString(), p.firstId);
      QCOMPARE(grid.model()->index(0, 1).data().toString(), QString::fromUtf16(u"订单 ") + p.firstId);
      QCOMPARE(pager.previousButton()->isEnabled(), p.previous);
      QCOMPARE(pager.nextButton()->isEnabled(), p.next);
    }
    // After paging back to page 1 the caption reports that page's range.
    QCOMPARE(f.frame->captionBar()->text(), QStringLiteral("0 rows to 1000"));

    // A view's label shows its text in the text box instead.
    f.clickLabel(f.node({QStringLiteral("Views"), QStringLiteral("vOrders")}));
    SHELL_WAIT_IDLE(*f.frame);
    QVERIFY(pager.textBox()->isVisible());
    QVERIFY(!grid.isVisible());
    QVERIFY(!pager.nextButton()->isVisible());
    QVERIFY(pager.textBox()->toPlainText().contains(QStringLiteral("CREATE VIEW dbo.vOrders")));
    // A view's text is shown in 16-pixel Arial.
    QCOMPARE(pager.textBox()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(pager.textBox()->font().pixelSize(), 16);

    // The tree's filter: "order" keeps the Orders table (with the column
    // structure the click built), the view and the procedure of that name,
    // and the way down to them; the other tables go, and come back with
    // the filter cleared.
    QTreeView& view = *f.frame->fileView()->tree();
    const QModelIndex userTables = f.node({QStringLiteral("Tables"), QStringLiteral("User Tables")});
    const QModelIndex notes = shelltest::childNamed(f.model(), userTables, QStringLiteral("Notes"));
    QVERIFY(notes.isValid());
    // The match ignores case: "ORDER" keeps Orders and vOrders.
    f.frame->fileView()->filterBox()->setText(QStringLiteral("ORDER"));
    QVERIFY(!view.isRowHidden(orders.row(), userTables));
    QVERIFY(view.isRowHidden(notes.row(), userTables));
    const QModelIndex views = f.node({QStringLiteral("Views")});
    QVERIFY(!view.isRowHidden(views.row(), views.parent()));
    // Branches holding a match are expanded so the match can be seen.
    QVERIFY(view.isExpanded(views));
    QVERIFY(!view.isRowHidden(columns.row(), orders));
    f.frame->fileView()->filterBox()->setText(QStringLiteral("name"));
    // A column of the opened table keeps its table; the table that holds
    // no such name goes.
    QVERIFY(!view.isRowHidden(orders.row(), userTables));
    // "name" matches the second column row ("name  nvarchar(40)") but not the first, so Orders
    // stays shown for that column alone.
    QVERIFY(!view.isRowHidden(1, columns));
    QVERIFY(view.isRowHidden(0, columns));
    QVERIFY(view.isRowHidden(notes.row(), userTables));
    f.frame->fileView()->filterBox()->clear();
    QVERIFY(!view.isRowHidden(notes.row(), userTables));
    QVERIFY(!view.isRowHidden(0, columns));
  }

  void aBoxKeptOpenByAWorkerDoesNotBlockTheNextLoad() {
    const auto folder = shelltest::workFolder("open-box");
    const auto shop = shelltest::writeShop(folder);
    Frame f;
    // FakeBoxes keeps boxes raised from a worker open, so the scan's worker stays blocked on its
    // completion box.
    f.boxes.holdWorkerBoxes = true;
    shelltest::prepareOpen(*f.frame, shop, folder);
    f.frame->runCommand(kCmdOpen);
    // The run ends with its completion box open; its worker waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(f.boxes.shown(QString::fromUtf16(u"扫描文件顺利完成。")), shelltest::kHangMs);
    // The run already counts as finished while its box is still open.
    QCOMPARE(f.app.processRunning.load(), 0);
    QCOMPARE(f.boxes.openBoxes.size(), 1u);
    // The user may act meanwhile: the load joins that worker first.
    f.clickLabel(f.node({QStringLiteral("Tables"), QStringLiteral("User Tables"), QStringLiteral("Notes")}));
    SHELL_WAIT_IDLE(*f.frame);
    QCOMPARE(f.pager().grid()->model()->rowCount(), 3);
    // Three rows load, and the third row's first cell holds non-Latin text.
    QCOMPARE(f.pager().grid()->model()->index(2, 0).data().toString(), QString::fromUtf16(u"مرحبا"));
    // Closes the held box so no worker still waits on it when the frame is destroyed.
    f.boxes.closeOpenBoxes();
  }

  void closingAsksAndShowsTheLogPath() {
    const auto folder = shelltest::workFolder("close");
    const auto shop = shelltest::writeShop(folder);
    {
      Frame f;
      // Answering no to the close question keeps the frame open, raises only that question box and
      // opens no URL.
      f.boxes.answers = {false};
      QVERIFY(!f.frame->close());
      QCOMPARE(f.boxes.texts(), QStringList{QString::fromUtf16(u"您确定关闭程序吗?")});
      QCOMPARE(f.boxes.boxes[0].icon, MessageBoxes::Icon::Question);
      QVERIFY(f.urls.empty());
      QVERIFY(f.frame->isVisible());
    }
    {
      Frame f;
      shelltest::prepareOpen(*f.frame, shop, folder);
      f.frame->runCommand(kCmdOpen);
      SHELL_WAIT_IDLE(*f.frame);
      // Clearing the boxes of the scan leaves only the two boxes the close raises: the question,
      // then the log path.
      f.boxes.boxes.clear();
      QVERIFY(f.frame->close());
      QCOMPARE(f.boxes.texts(), (QStringList{QString::fromUtf16(u"您确定关闭程序吗?"),
                                             QStringLiteral("Log file path : ") + qt(f.app.logFilePath)}));
      // Closing opens the product page exactly once and drops the database file.
      QCOMPARE(f.urls, std::vector<QUrl>{shellsettings::kProductPage});
      QVERIFY(f.frame->workspace().engineHolder.databaseFile == nullptr);
    }
  }

  void aboutSwallowsEnterAndEscape() {
    Frame f;
    f.frame->runCommand(kCmdAbout);
    CKelvraAboutDlg& about = *f.frame->aboutBox();
    QVERIFY(about.isVisible());
    QVERIFY(about.isModal());
    QCOMPARE(about.windowTitle(), qt(kProductTitle));
    about.okButton()->setFocus();
    // Return, Enter and Escape, sent to the box and to its focused OK button, leave it open.
    for (QWidget* target : {static_cast<QWidget*>(&about), static_cast<QWidget*>(about.okButton())})
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(target, key);
        QVERIFY(about.isVisible());
      }
    // Dragging by a point of the surface moves the box.
    const QPoint before = about.pos();
    QTest::mousePress(&about, Qt::LeftButton, {}, QPoint(5, 5));
    // The move is built by hand so the event reports the left button held; pressing at (5,5) and
    // moving to (45,25) shifts the box by (40,20).
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), about.mapToGlobal(QPointF(45, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&about, &move);
    QTest::mouseRelease(&about, Qt::LeftButton, {}, QPoint(45, 25));
    QCOMPARE(about.pos(), before + QPoint(40, 20));
    QTest::mouseClick(about.okButton(), Qt::LeftButton);
    QVERIFY(!about.isVisible());
    // It opens again, the same box.
    f.frame->runCommand(kCmdAbout);
    // A second About shows the same box instance, not a new one.
    QCOMPARE(f.frame->aboutBox(), &about);
    QVERIFY(about.isVisible());
    about.accept();
  }

  // Built with default options, so the splash is shown; the QPointer turns null once the splash is
  // deleted.
  void splashGoesAwayByItself() {
    CKelvraTarnwellProjApp app;
    FakeBoxes boxes;
    MainFrameOptions options;
    options.boxes = &boxes;
    CMainFrame frame(app, options);
    QPointer<CSplashScreenEx> splash = frame.splash();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->text(), QStringLiteral("v17.0"));
    QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
    // Clicks and keys do not close it; only its timer does.
    QTest::mouseClick(splash.data(), Qt::LeftButton);
    QTest::keyClick(splash.data(), Qt::Key_Escape);
    QVERIFY(splash);
    // Waits until the splash's timer has deleted it; the frame's own pointer is null afterwards
    // too.
    QTRY_VERIFY_WITH_TIMEOUT(!splash, shelltest::kHangMs);
    QVERIFY(frame.splash() == nullptr);
  }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT test class sits in
// this .cpp file.
QTEST_MAIN(CMainFrameTest)
#include "CMainFrameTest.moc"
