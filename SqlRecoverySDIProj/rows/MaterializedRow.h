#pragma once
// One materialised row: one cell per column of the table, each holding the
// column's value text for one record and a flag telling whether the value is
// SQL NULL. The text "NULL" is kept for display, but a character value may
// be the four letters NULL too: exports decide on isNull, never on the text.
//
// A cell refers to its column instead of copying it: the row holds the
// table's column list (shared by every row read from the same list), so the
// definitions live as long as any copy of the row does.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/ColumnDefinition.h"
#include "engine/PageRef.h"
#include "engine/RecordOrigin.h"
#include "rows/SqlVariantText.h"

// A table's column list as its rows share it.
using SharedColumns = std::shared_ptr<const std::vector<ColumnDefinition>>;

// A shared copy of columns, made once per table read (never per row).
inline SharedColumns shareColumns(std::vector<ColumnDefinition> columns) {
  return std::make_shared<const std::vector<ColumnDefinition>>(std::move(columns));
}

struct MaterializedColumn {
  MaterializedColumn() = default;
  explicit MaterializedColumn(const ColumnDefinition* column) : definition(column) {}

  // The column this value belongs to. In a row it points into the row's
  // definitions; a cell built on its own must be given a definition that
  // outlives it.
  const ColumnDefinition* definition = nullptr;
  std::u16string valueText;
  bool isNull = false;
  // The base type of a sql_variant value (nothing for other columns and for
  // a value whose base could not be read).
  std::optional<SqlVariantBase> variantBase;

  // The column's definition; a cell without one reads as a default column.
  const ColumnDefinition& column() const {
    static const ColumnDefinition kNoColumn;
    return definition != nullptr ? *definition : kNoColumn;
  }
};

struct MaterializedRow {
  // Keeps every cell's definition alive (the cells point into it).
  SharedColumns definitions;
  std::vector<MaterializedColumn> columns;
  // Where the record was read (the page of its slot; a forwarded row is
  // listed where its stub stands). A row the deleted-record search found
  // has no slot of its own: it is numbered after the listed slots, in the
  // order the search met it.
  PageRef page;
  int slot = -1;
  bool isGhost = false;
  // Live, deleted (a ghost) or found by the deleted-record search, as the
  // page load decided it.
  RecordOrigin origin = RecordOrigin::Live;
};

// "file:page", as the front ends print where a row came from.
inline std::string pageText(const PageRef& page) {
  return std::to_string(page.fileId) + ":" + std::to_string(page.pageNumber);
}

// "deleted row, page 1:120, slot 3": where a row came from, in one line.
inline std::string originLine(RecordOrigin origin, const PageRef& page, int slot) {
  return std::string(recordOriginName(origin)) + " row, page " + pageText(page) + ", slot " + std::to_string(slot);
}

// Orders a page's rows live first, then the deleted and deep-scan ones, each
// group in slot order. A deleted row may hold the key of a live row (deleted,
// then inserted again); written first, it would take the key from the live
// row.
inline void putLiveRowsFirst(std::vector<MaterializedRow>& rows) {
  std::stable_partition(rows.begin(), rows.end(),
                        [](const MaterializedRow& r) { return r.origin == RecordOrigin::Live; });
}
