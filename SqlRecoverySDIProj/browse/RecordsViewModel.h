#pragma once
// What the records view draws: the text box, the records grid, the page
// label and the two paging buttons, with their visibility and enabled
// states. Workers change it, front ends draw it: every operation takes the
// model's lock, and the observer is called after the lock is released with
// what changed, so a front end can marshal a redraw to its UI thread and read
// a snapshot there.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/PageRef.h"
#include "engine/RecordOrigin.h"

struct GridColumn {
  std::u16string title;
  int width = 200;  // pixels
};

// Where a grid row's record came from: front ends draw deleted rows apart.
struct GridRowOrigin {
  RecordOrigin origin = RecordOrigin::Live;
  PageRef page;
  int slot = -1;
};

// A copy of everything the view shows.
struct RecordsViewState {
  std::u16string text;  // the read-only text box
  bool textVisible = true;
  bool gridVisible = false;
  std::vector<GridColumn> columns;
  std::vector<std::vector<std::u16string>> rows;
  // One per row, in step with rows.
  std::vector<GridRowOrigin> rowOrigins;
  std::u16string pageLabel;
  bool pageLabelVisible = false;
  bool buttonsVisible = false;
  bool previousEnabled = false;
  bool nextEnabled = false;
};

enum class RecordsViewChange { Text, Grid, Rows, Pager, Visibility };

class RecordsViewModel {
 public:
  RecordsViewModel();

  RecordsViewState snapshot() const;

  // --- text box ---
  void setText(const std::u16string& text);
  void clearText() { setText({}); }
  // The table layout (grid, label and buttons shown, text box hidden) or the
  // text layout (the reverse).
  void showTableLayout();
  void showTextLayout();

  // --- grid ---
  // Removes every row and every column.
  void clearGrid();
  void clearRows();
  void addColumn(const std::u16string& title, int width = 200);
  // Inserts a row at index (at the end when index is past it); returns the
  // index it got.
  std::size_t insertRow(std::size_t index, std::vector<std::u16string> cells, GridRowOrigin origin = {});
  void removeRow(std::size_t index);
  std::size_t rowCount() const;
  std::size_t columnCount() const;
  // One cell's text (empty past the end of the grid or of the row), for
  // front ends that draw the grid cell by cell instead of copying it whole.
  std::u16string cellText(std::size_t row, std::size_t column) const;
  // Where a row came from (live past the end of the grid), and the same as
  // a line of text, empty for a live row ("deleted row, page 1:120, slot 3").
  GridRowOrigin rowOrigin(std::size_t row) const;
  std::u16string rowOriginText(std::size_t row) const;

  // --- pager ---
  void setPageLabel(const std::u16string& label);
  void setPreviousEnabled(bool enabled);
  void setNextEnabled(bool enabled);

  std::function<void(RecordsViewChange)> onChange;

 private:
  void notify(RecordsViewChange change) const;

  mutable std::mutex mutex_;
  RecordsViewState state_;
};
