#pragma once
// The definition of one object, built on request from the catalog lists: its
// rowset and allocation units, the pages holding its rows and its columns.

#include <cstdint>
#include <vector>

#include "catalog/CatalogRows.h"
#include "catalog/ColumnDefinition.h"
#include "engine/DamageReport.h"
#include "engine/PageRef.h"

struct TableDefinition {
  ObjectEntry object;  // objectId -1 when no object was found
  RowsetEntry rowset;
  std::vector<AllocUnitEntry> allocUnits;
  // The in-row data unit the records view starts from, with the page
  // references its row stores (all zero: the table has no pages).
  AllocUnitEntry chosenAllocUnit;
  std::vector<PageRef> tablePages;
  std::vector<ColumnDefinition> columns;
  // 7.0/2000 layout: the sysindexes entry of the heap or clustered index.
  LegacyIndexEntry legacyIndex;
  bool hasRowset = false;
  // The catalog cannot say where the table's pages are (its rowset or its
  // in-row allocation unit is lost): every walk reads tablePages, the pages
  // the sweep found for it.
  bool pagesFromSweep = false;
  // The catalog lost the table's columns: columns holds the one raw-record
  // column (kRawRecordOrdinal) and each record is shown as its bytes.
  bool columnsLost = false;
  // What the catalog could not say about the table, for whoever reads its
  // rows to report.
  std::vector<DamageEntry> catalogDamage;
};
