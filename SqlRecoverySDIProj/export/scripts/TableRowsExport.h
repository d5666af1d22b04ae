#pragma once
// ExportTableRows: every row of one table, page by page, through the page
// walk the run's mode chooses, into the table's INSERT batches, with the
// "GO" separators of that walk, the progress and the total line.

#include <cstdint>

#include "catalog/TableDefinition.h"
#include "rows/TablePageWalk.h"

class Catalog;
class DamageSink;
class CKelvraTarnwellProjApp;
class DatabaseFile;
class InsertBatchWriter;
class UiPort;
struct ScriptExportContext;

class TableRowsExport {
 public:
  TableRowsExport(const DatabaseFile& file, const Catalog& catalog, const TableDefinition& table,
                  CKelvraTarnwellProjApp& app, UiPort& ui, ScriptExportContext* script, bool advancedMode,
                  DamageSink* damage = nullptr);

  // Writes all rows the walk reaches. Returns the walk that ran (None when
  // neither the chain nor the IAM walk could).
  WalkKind run(InsertBatchWriter& writer);

  std::int64_t totalRows() const { return total_; }

 private:
  // After each page of the chain, IAM and 7.0/2000 walks: "GO" at least
  // every 501 rows and after every page that ends on a multiple of 500.
  void separateByRunningTotal(InsertBatchWriter& writer);
  // After each page of the page-list walk: the one-page rule on the page's
  // own rows, then "GO" whenever the total is a multiple of 1000 (0 too).
  void separateByPage(InsertBatchWriter& writer, std::size_t pageRows);
  void pageDone();
  void totalLine();

  const Catalog& catalog_;
  const TableDefinition& table_;
  CKelvraTarnwellProjApp& app_;
  UiPort& ui_;
  TablePageWalk walk_;
  bool advancedMode_;
  ScriptExportContext* script_;
  std::int64_t total_ = 0;
  std::int64_t totalAtSeparator_ = 0;
  std::int64_t pagesDone_ = 0;
};
