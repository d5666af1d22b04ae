#include "browse/RecordsViewModel.h"

#include "common/WideText.h"
#include "rows/MaterializedRow.h"

namespace {
// The grid starts with one untitled, wide column until a table is shown.
constexpr int kInitialColumnWidth = 1500;
}  // namespace

RecordsViewModel::RecordsViewModel() { state_.columns.push_back(GridColumn{u"", kInitialColumnWidth}); }

void RecordsViewModel::notify(RecordsViewChange change) const {
  if (onChange) onChange(change);
}

RecordsViewState RecordsViewModel::snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

void RecordsViewModel::setText(const std::u16string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.text = text;
  }
  notify(RecordsViewChange::Text);
}

void RecordsViewModel::showTableLayout() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.gridVisible = true;
    state_.pageLabelVisible = true;
    state_.buttonsVisible = true;
    state_.textVisible = false;
  }
  notify(RecordsViewChange::Visibility);
}

void RecordsViewModel::showTextLayout() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.gridVisible = false;
    state_.pageLabelVisible = false;
    state_.buttonsVisible = false;
    state_.textVisible = true;
  }
  notify(RecordsViewChange::Visibility);
}

void RecordsViewModel::clearGrid() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.rows.clear();
    state_.rowOrigins.clear();
    state_.columns.clear();
  }
  notify(RecordsViewChange::Grid);
}

void RecordsViewModel::clearRows() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.rows.clear();
    state_.rowOrigins.clear();
  }
  notify(RecordsViewChange::Rows);
}

void RecordsViewModel::addColumn(const std::u16string& title, int width) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.columns.push_back(GridColumn{title, width});
  }
  notify(RecordsViewChange::Grid);
}

std::size_t RecordsViewModel::insertRow(std::size_t index, std::vector<std::u16string> cells, GridRowOrigin origin) {
  std::size_t at = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    at = index < state_.rows.size() ? index : state_.rows.size();
    state_.rows.insert(state_.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(cells));
    state_.rowOrigins.insert(state_.rowOrigins.begin() + static_cast<std::ptrdiff_t>(at), origin);
  }
  notify(RecordsViewChange::Rows);
  return at;
}

void RecordsViewModel::removeRow(std::size_t index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= state_.rows.size()) return;
    state_.rows.erase(state_.rows.begin() + static_cast<std::ptrdiff_t>(index));
    state_.rowOrigins.erase(state_.rowOrigins.begin() + static_cast<std::ptrdiff_t>(index));
  }
  notify(RecordsViewChange::Rows);
}

std::size_t RecordsViewModel::rowCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_.rows.size();
}

std::size_t RecordsViewModel::columnCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_.columns.size();
}

std::u16string RecordsViewModel::cellText(std::size_t row, std::size_t column) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (row >= state_.rows.size() || column >= state_.rows[row].size()) return {};
  return state_.rows[row][column];
}

GridRowOrigin RecordsViewModel::rowOrigin(std::size_t row) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return row < state_.rowOrigins.size() ? state_.rowOrigins[row] : GridRowOrigin{};
}

std::u16string RecordsViewModel::rowOriginText(std::size_t row) const {
  const GridRowOrigin o = rowOrigin(row);
  if (o.origin == RecordOrigin::Live) return {};
  return wide::fromUtf8(originLine(o.origin, o.page, o.slot));
}

void RecordsViewModel::setPageLabel(const std::u16string& label) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.pageLabel = label;
  }
  notify(RecordsViewChange::Pager);
}

void RecordsViewModel::setPreviousEnabled(bool enabled) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.previousEnabled = enabled;
  }
  notify(RecordsViewChange::Pager);
}

void RecordsViewModel::setNextEnabled(bool enabled) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.nextEnabled = enabled;
  }
  notify(RecordsViewChange::Pager);
}
