#pragma once
// A table's rows, page by page: the pages come from the table page walker,
// each page's records are parsed and materialised, and its rows handed to
// the consumer before the next page is read, so memory holds one page's rows
// at a time. The walk writes nothing itself: running totals, progress and
// log lines are the consumer's business.

#include <cstdint>
#include <functional>
#include <vector>

#include "catalog/TableDefinition.h"
#include "engine/CdColumn.h"
#include "engine/PageRef.h"
#include "engine/RecordBufferPool.h"
#include "engine/RecordReadOptions.h"
#include "rows/MaterializedRow.h"
#include "rows/RowMaterializer.h"
#include "rows/TablePageWalker.h"

class Catalog;
class CKelvraTarnwellProjApp;
class DamageSink;
class DatabaseFile;
struct ScriptExportContext;

// Receives the rows of one page (possibly none) after it was read.
using PageRowsConsumer = std::function<void(const PageRef& page, std::vector<MaterializedRow>& rows)>;

// The rows of a loaded page of a table whose columns the catalog lost: one
// row per record the run takes (as the materializer decides), whose one
// column (the first of columns, kRawRecordOrdinal) holds the record's bytes
// as "0x" and upper-case hexadecimal digits.
std::vector<MaterializedRow> rawRecordRows(const RecordPage& page, const SharedColumns& columns,
                                           const RowMaterializer& materializer);

class TablePageWalk {
 public:
  // table: a definition built by the catalog (buildTableDefinition).
  // damage: where skipped pages, records and values are reported (optional).
  TablePageWalk(const DatabaseFile& file, const Catalog& catalog, const TableDefinition& table,
                const CKelvraTarnwellProjApp& app, ScriptExportContext* script = nullptr,
                RowPurpose purpose = RowPurpose::TableRows, DamageSink* damage = nullptr);

  // Tries the walks the run's recovery mode and the layout choose, in order,
  // until one could run. What the catalog could not say about the table is
  // reported first. Returns the walk that ran (Legacy for any walk of
  // the 7.0/2000 layout but the page list), None when none could.
  WalkKind run(const PageRowsConsumer& consumer);
  // Same with the mode given by the caller.
  WalkKind run(const PageRowsConsumer& consumer, bool advancedMode);

  // Pages read and rows handed over so far.
  std::int64_t pagesRead() const { return walker_.pagesRead; }
  std::int64_t rowsDelivered = 0;
  // Rows of suspect pages (suspectPageReason) are always marked in the
  // damage report; with this set they are also left out.
  bool skipSuspectPages = false;

 private:
  void deliver(WalkedPage& page, const PageRowsConsumer& consumer);

  const DatabaseFile& file_;
  const TableDefinition& table_;
  const CKelvraTarnwellProjApp& app_;
  bool legacyLayout_;
  DamageContext damage_;
  TablePageWalker walker_;
  RowMaterializer materializer_;
  RowPurpose purpose_;
  RowVariant variant_;
  // The table's columns, shared by every row the walk delivers.
  SharedColumns columns_;
  // The rows of the page being delivered, reused from page to page.
  std::vector<MaterializedRow> rows_;
  std::vector<CdColumn> cdColumns_;
  // The records of each delivered page go back here and the next page is
  // parsed into them: no allocation per record once the walk is going.
  RecordBufferPool recordPool_;
  RecordReadOptions readOptions_;
};
