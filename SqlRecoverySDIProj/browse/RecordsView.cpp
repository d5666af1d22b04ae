#include "browse/RecordsView.h"

#include <algorithm>
#include <climits>

#include "browse/TableStructure.h"
#include "catalog/Catalog.h"
#include "catalog/ObjectTypes.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "rows/MaterializedRow.h"
#include "rows/RowMaterializer.h"

namespace {

const std::u16string kBusyText = u"Please wait for the running process.";
const std::u16string kLoadDoneText = u"扫描文件顺利完成。";
// physicalOrdinal of a computed column, which is not stored in the row.
constexpr int kGridColumnWidth = 200;

bool isTable(const TableDefinition& def) {
  return def.object.objectId != -1 &&
         (def.object.typeCode == objtype::kUserTable || def.object.typeCode == objtype::kSystemTable);
}

int clampToInt(std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, INT_MAX)); }

}  // namespace

RecordsView::RecordsView(CKelvraTarnwellProjApp& app, UiPort& ui, DatabaseObjectTree& tree, RecordsViewModel& model)
    : app_(app), ui_(ui), tree_(tree), model_(model) {}

void RecordsView::setEngine(const DatabaseFile* file, Catalog* catalog, bool advancedMode) {
  file_ = file;
  catalog_ = catalog;
  advancedMode_ = advancedMode;
}

void RecordsView::line(const std::u16string& text) { app_.appendOutputLine(ui_, text); }

bool RecordsView::busyRefused() {
  // Marking the view busy here, before a worker exists, is what keeps two
  // quick clicks from starting two loads.
  int idle = 0;
  if (app_.processRunning.compare_exchange_strong(idle, 1)) return false;
  ui_.infoBox(kBusyText);
  return true;
}

bool RecordsView::beginLoad(TreeNode node) {
  if (busyRefused()) {
    tree_.model.select(lastSelectedNode);
    return false;
  }
  tree_.model.select(node);
  lastSelectedNode = node;
  model_.clearRows();
  model_.clearText();
  model_.setPageLabel({});
  const std::u16string label = tree_.model.label(node);
  ui_.setCaptionText(label);
  line(u"Please wait while " + label + u" folder is scanning.");
  ui_.showProgress(true);
  ui_.progressPosition(0);
  pageNumber = 0;
  return true;
}

void RecordsView::loadSelection() {
  if (catalog_ == nullptr || file_ == nullptr) {
    app_.processRunning = 0;
    ui_.showProgress(false);
    return;
  }
  model_.clearGrid();
  model_.clearText();
  catalog_->current = TableDefinition{};
  pageRowCounter = 0;
  // Whatever was on screen before is gone: paging must not go on reading
  // the previous table's pages.
  pageBookmarks.clear();
  pageList.clear();
  firstRowNumber = 0;
  lastRowNumber = 0;
  reader_.reset();
  table_.reset();

  const TreeNode node = tree_.model.selected();
  const std::u16string name = tree_.model.label(node);
  if (node == kNoNode || node == tree_.groups.root || name.empty()) {
    app_.processRunning = 0;
    ui_.showProgress(false);
    return;
  }
  const TreeNode parent = tree_.model.parent(node);
  const std::u16string parentLabel = tree_.model.label(parent);
  TableStructure structure(tree_.model, *catalog_);

  if (parent == tree_.groups.systemTables || parent == tree_.groups.userTables) {
    const std::u16string code = parent == tree_.groups.systemTables ? objtype::kSystemTable : objtype::kUserTable;
    const TreeNode first = tree_.model.firstChild(node);
    if (first != kNoNode && tree_.model.label(first) == kColumnsGroup)
      structure.buildTableStructure(node, first, name, code);
    else
      catalog_->buildTableDefinition(name, code);
  } else if (parentLabel == kPrimaryKeyGroup || parentLabel == kUniqueGroup) {
    model_.setText(parentLabel == kPrimaryKeyGroup ? structure.primaryKeyStatement(node)
                                                   : structure.uniqueStatement(node));
    model_.showTextLayout();
    finishSelection(name);
    return;
  } else {
    catalog_->buildTableDefinition(name, objtype::kProcedure);
  }

  if (isTable(catalog_->current) && !catalog_->current.columns.empty()) {
    model_.showTableLayout();
    model_.setPreviousEnabled(false);
    model_.setNextEnabled(false);
    table_ = std::make_unique<TableDefinition>(catalog_->current);
    reader_ = std::make_unique<PageRowReader>(*file_, *table_, app_, catalog_->legacyLayout);
    setUpTableGrid();
    loadFirstPage();
  } else if (catalog_->current.object.objectId != -1 && !isTable(catalog_->current)) {
    if (auto text = structure.moduleText(node)) {
      model_.setText(*text);
      model_.showTextLayout();
    }
  }
  finishSelection(name);
}

void RecordsView::setUpTableGrid() {
  model_.clearRows();
  recordColumnCount = static_cast<int>(table_->columns.size());
  // A computed column is not stored, so its rows carry no cell for it; a
  // title without cells would put every later value under the wrong title.
  for (const ColumnDefinition& c : table_->columns)
    if (c.physicalOrdinal != kComputedOrdinal) model_.addColumn(c.name, kGridColumnWidth);
}

void RecordsView::finishSelection(const std::u16string& name) {
  model_.setPreviousEnabled(false);
  model_.setNextEnabled(pageBookmarks.size() >= 2);
  const int g = static_cast<int>(model_.rowCount());
  ++pageNumber;
  model_.setPageLabel(wide::format("%s%d - [%d](%d-%d) Records", "Page", pageNumber, g, g > 0 ? 1 : 0, g));
  const std::u16string countLine = name + wide::format("[%d]", g);
  ui_.setCaptionText(countLine);
  line(countLine);
  ui_.showProgress(false);
  app_.processRunning = 0;
  line(kLoadDoneText);
}

void RecordsView::loadFirstPage() {
  app_.displayMode = 1;
  TablePageWalker walker(*file_, *table_, catalog_->legacyLayout, app_.stopRequested);
  for (const WalkStep& step : walker.steps(advancedMode_, WalkFor::RecordsView)) {
    pageList = walker.pagesOf(step);
    pageSource = step.kind;
    // A Stop while a chain is walked ends the walk, not the load.
    if (pageSource == WalkKind::Chain) app_.stopRequested = 0;
    const FillResult r = fillPage(PageBookmark{}, true, false);
    if (pageSource == WalkKind::Chain) {
      // The chain source reports its page by the grid's row count alone.
      const std::u16string text = wide::format("%lld", static_cast<long long>(r.kept));
      ui_.setCaptionText(text);
      line(text);
      firstRowNumber = 0;
      lastRowNumber = r.kept;
    } else if (r.taken > 0) {
      firstRowNumber = 0;
      lastRowNumber = r.taken;
      const std::u16string text = wide::format("%d rows to %lld", 0, static_cast<long long>(r.taken));
      ui_.setCaptionText(text);
      line(text);
    }
    // A clustered index's chain counts what it left in the grid; the IAM
    // walk of a heap counts what it took.
    const bool gotRows = pageSource == WalkKind::Chain ? r.kept > 0 : r.taken > 0;
    if (gotRows || app_.stopRequested.load() != 0) break;
  }
  app_.displayMode = 0;
  if (app_.stopRequested.load() != 0) app_.stopRequested = 0;
}

bool RecordsView::stopped(bool paging) const {
  if (app_.stopRequested.load() != 0) return true;
  return paging && app_.processRunning.load() == 0;
}

bool RecordsView::takeRow(const MaterializedRow& row, bool paging) {
  const auto& cols = row.columns;
  std::size_t k = 0;
  while (k < cols.size() && cols[k].column().physicalOrdinal == kComputedOrdinal) ++k;
  const bool chainRules = pageSource == WalkKind::Chain;
  auto blank = [chainRules](const std::u16string& t) { return t.empty() || (chainRules && t == u"NULL"); };

  std::vector<std::u16string> cells;
  int empties = (cols[0].valueText.empty() || cols[0].valueText == u"NULL") ? 1 : 0;
  if (k < cols.size()) cells.push_back(cols[k].valueText);
  for (std::size_t j = k + 1; j < cols.size(); ++j) {
    if (cols[j].column().physicalOrdinal == kComputedOrdinal) continue;
    cells.push_back(cols[j].valueText);
    if (blank(cols[j].valueText)) ++empties;
  }
  const std::size_t insertAt =
      chainRules ? static_cast<std::size_t>(keptRows_) : static_cast<std::size_t>(pageRowCounter);
  const std::size_t at = model_.insertRow(insertAt, std::move(cells), GridRowOrigin{row.origin, row.page, row.slot});
  // A row that carried nothing at all is dropped (it still counts as taken).
  const bool kept = empties != static_cast<int>(cols.size());
  if (kept)
    ++keptRows_;
  else
    model_.removeRow(at);

  ++pageRowCounter;
  const long long counter = chainRules ? keptRows_ : pageRowCounter;
  const std::u16string text = wide::format(" row %lld inserted", counter);
  ui_.setCaptionText(text);
  const bool toLog = paging || pageSource == WalkKind::PageList || pageSource == WalkKind::Chain;
  app_.replaceLastOutputLine(ui_, text, toLog);
  return kept;
}

RecordsView::FillResult RecordsView::fillPage(PageBookmark start, bool firstPage, bool paging) {
  FillResult result;
  keptRows_ = 0;
  if (firstPage) {
    pageBookmarks.clear();
    pageBookmarks.push_back(PageBookmark{0, 0});
  }
  if (!reader_) return result;
  const std::int64_t pages = static_cast<std::int64_t>(pageList.size());
  ui_.progressRange(0, clampToInt(std::max<std::int64_t>(0, pages - start.dataPageIndex)));
  bool done = false;
  for (std::int64_t pi = std::max<std::int64_t>(0, start.dataPageIndex); pi < pages && !done; ++pi) {
    if (stopped(paging)) break;
    if (firstPage && result.taken >= kRowsPerPage) {
      // The first page ends before the next data page is even read.
      pageBookmarks.push_back(PageBookmark{pi, 0});
      break;
    }
    const std::vector<MaterializedRow> rows = reader_->rowsOf(pageList[static_cast<std::size_t>(pi)]);
    const std::int64_t firstRow = pi == start.dataPageIndex ? std::max<std::int64_t>(0, start.rowIndex) : 0;
    for (std::int64_t ri = firstRow; ri < static_cast<std::int64_t>(rows.size()); ++ri) {
      if (stopped(paging)) {
        done = true;
        break;
      }
      const MaterializedRow& row = rows[static_cast<std::size_t>(ri)];
      if (row.columns.empty()) continue;
      if (result.taken >= kRowsPerPage) {
        pageBookmarks.push_back(PageBookmark{pi, ri});
        done = true;
        break;
      }
      ++result.taken;
      takeRow(row, paging);
    }
    ui_.progressPosition(clampToInt(pi - start.dataPageIndex + 1));
  }
  result.kept = keptRows_;
  return result;
}

bool RecordsView::beginNextPage() { return !busyRefused(); }
bool RecordsView::beginPreviousPage() { return !busyRefused(); }

void RecordsView::finishPaging(std::int64_t taken) {
  const std::u16string text =
      wide::format("%lld rows to %lld", static_cast<long long>(firstRowNumber), static_cast<long long>(lastRowNumber));
  line(text);
  ui_.setCaptionText(text);
  model_.setPageLabel(wide::format("%s%d - [%lld](%lld-%lld) Records", "Page", pageNumber,
                                   static_cast<long long>(taken), static_cast<long long>(firstRowNumber + 1),
                                   static_cast<long long>(lastRowNumber)));
  model_.setNextEnabled(static_cast<std::int64_t>(pageBookmarks.size()) > pageNumber);
  model_.setPreviousEnabled(pageNumber > 1);
  app_.processRunning = 0;
  ui_.showProgress(false);
}

void RecordsView::showNextPage() {
  const int p = pageNumber;
  model_.setPageLabel({});
  if (p < 0 || static_cast<std::size_t>(p) >= pageBookmarks.size() || !reader_) {
    model_.setNextEnabled(false);
    app_.processRunning = 0;
    return;
  }
  app_.processRunning = 1;
  ui_.showProgress(true);
  model_.clearRows();
  pageRowCounter = 0;
  const FillResult r = fillPage(pageBookmarks[static_cast<std::size_t>(p)], false, true);
  pageNumber = p + 1;
  firstRowNumber = lastRowNumber;
  lastRowNumber = lastRowNumber + r.taken;
  finishPaging(r.taken);
}

void RecordsView::showPreviousPage() {
  const int p = pageNumber;
  model_.setPageLabel({});
  if (p <= 1 || !reader_ || pageBookmarks.size() < static_cast<std::size_t>(p - 1)) {
    model_.setPreviousEnabled(false);
    app_.processRunning = 0;
    return;
  }
  app_.processRunning = 1;
  ui_.showProgress(true);
  model_.clearRows();
  pageRowCounter = 0;
  // The page fills again, which appends the start of page p once more.
  pageBookmarks.resize(static_cast<std::size_t>(p - 1));
  const FillResult r = fillPage(pageBookmarks.back(), false, true);
  pageNumber = p - 1;
  firstRowNumber = firstRowNumber - kRowsPerPage;
  lastRowNumber = firstRowNumber + r.taken;
  finishPaging(r.taken);
}

void RecordsView::clearView() {
  model_.clearGrid();
  model_.clearText();
  model_.setPageLabel({});
  model_.setPreviousEnabled(false);
  model_.setNextEnabled(false);
  recordColumnCount = 0;
  pageRowCounter = 0;
  pageBookmarks.clear();
  pageList.clear();
  pageNumber = 0;
  firstRowNumber = 0;
  lastRowNumber = 0;
  lastSelectedNode = kNoNode;
  reader_.reset();
  table_.reset();
}
