#pragma once
// Cells built by hand in tests. A cell refers to its column's definition, as
// the cells of a read row do; these definitions are kept until the test
// program ends, so a cell may be copied and returned freely.

#include <deque>
#include <string>
#include <utility>

#include "catalog/ColumnDefinition.h"
#include "rows/MaterializedRow.h"

namespace cells {

// A definition that outlives every cell of the test program.
inline const ColumnDefinition* kept(ColumnDefinition definition) {
  static std::deque<ColumnDefinition> definitions;
  definitions.push_back(std::move(definition));
  return &definitions.back();
}

// A cell of the given column holding text (a non-null value).
inline MaterializedColumn of(ColumnDefinition definition, std::u16string text, bool isNull = false) {
  MaterializedColumn cell(kept(std::move(definition)));
  cell.valueText = std::move(text);
  cell.isNull = isNull;
  return cell;
}

}  // namespace cells
