#pragma once
// One materialised row: a copy of the table's column list whose valueText
// fields hold one record's value texts, each with a flag telling whether the
// value is SQL NULL. The text "NULL" is kept for display, but a character
// value may be the four letters NULL too: exports decide on isNull, never on
// the text.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/ColumnDefinition.h"
#include "engine/PageRef.h"
#include "engine/RecordOrigin.h"
#include "rows/SqlVariantText.h"

struct MaterializedColumn : ColumnDefinition {
  MaterializedColumn() = default;
  explicit MaterializedColumn(const ColumnDefinition& definition) : ColumnDefinition(definition) {}
  bool isNull = false;
  // The base type of a sql_variant value (nothing for other columns and for
  // a value whose base could not be read).
  std::optional<SqlVariantBase> variantBase;
};

struct MaterializedRow {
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
