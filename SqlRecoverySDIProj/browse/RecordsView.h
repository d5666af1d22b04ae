#pragma once
// The records view of the main window: what a click on a tree label loads
// (a table's rows 1000 at a time, or a statement or stored text), the page
// list it reads a table from, the 1000-row page arithmetic with its
// bookmarks, and the Previous/Next paging. What it shows goes into a
// RecordsViewModel; lines, caption and progress go through the UiPort.
//
// The begin... operations run on the UI thread and mark the view busy; the
// load and paging operations run on one worker at a time (the workspace
// starts them).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/DatabaseObjectTree.h"
#include "browse/ObjectTree.h"
#include "browse/PageRowReader.h"
#include "browse/RecordsViewModel.h"
#include "catalog/TableDefinition.h"
#include "engine/PageRef.h"
#include "rows/TablePageWalker.h"

class Catalog;
class CKelvraTarnwellProjApp;
class DatabaseFile;
class UiPort;
struct MaterializedRow;

// Where a page of the view starts: a position in the view's page list and a
// row of that page.
struct PageBookmark {
  std::int64_t dataPageIndex = 0;
  std::int64_t rowIndex = 0;
  bool operator==(const PageBookmark&) const = default;
};

class RecordsView {
 public:
  // Rows on one page of the grid.
  static constexpr std::int64_t kRowsPerPage = 1000;

  RecordsView(CKelvraTarnwellProjApp& app, UiPort& ui, DatabaseObjectTree& tree, RecordsViewModel& model);

  // The engine objects of the finished run (null between runs).
  void setEngine(const DatabaseFile* file, Catalog* catalog, bool advancedMode);

  // A click on a node's label, on the UI thread: refused with the busy box
  // (the selection goes back to the node last loaded) while an operation
  // runs; otherwise marks the view busy and prepares the load. True when
  // loadSelection is to run.
  bool beginLoad(TreeNode node);
  // Worker: loads the selected node.
  void loadSelection();

  // "Next Records" and "Previous Records", on the UI thread: refused with the
  // busy box while an operation runs; true when the paging worker is to run.
  bool beginNextPage();
  bool beginPreviousPage();
  // Workers.
  void showNextPage();
  void showPreviousPage();

  // Empties the grid (rows and columns), the text box and the page label,
  // disables both buttons and forgets the table on screen.
  void clearView();

  // --- the state of the view ---
  TreeNode lastSelectedNode = kNoNode;
  int recordColumnCount = 0;
  int pageRowCounter = 0;
  std::vector<PageBookmark> pageBookmarks;
  int pageNumber = 0;
  std::int64_t firstRowNumber = 0;
  std::int64_t lastRowNumber = 0;
  // The data pages the first page load chose, read again by the paging.
  std::vector<PageRef> pageList;
  WalkKind pageSource = WalkKind::PageList;

 private:
  struct FillResult {
    std::int64_t taken = 0;  // rows taken for the page
    std::int64_t kept = 0;   // rows left in the grid
  };
  bool busyRefused();
  void finishSelection(const std::u16string& name);
  void setUpTableGrid();
  void loadFirstPage();
  FillResult fillPage(PageBookmark start, bool firstPage, bool paging);
  // Puts one row in the grid; false when the row carried nothing and was
  // removed again.
  bool takeRow(const MaterializedRow& row, bool paging);
  bool stopped(bool paging) const;
  void finishPaging(std::int64_t taken);
  void line(const std::u16string& text);

  CKelvraTarnwellProjApp& app_;
  UiPort& ui_;
  DatabaseObjectTree& tree_;
  RecordsViewModel& model_;
  const DatabaseFile* file_ = nullptr;
  Catalog* catalog_ = nullptr;
  bool advancedMode_ = false;
  // The table on screen, kept apart from the catalog's current definition,
  // which other readers (the exports) rebuild.
  std::unique_ptr<TableDefinition> table_;
  std::unique_ptr<PageRowReader> reader_;
  std::int64_t keptRows_ = 0;
};
