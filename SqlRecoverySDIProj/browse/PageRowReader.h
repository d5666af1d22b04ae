#pragma once
// The rows of one page of the table on screen, materialised the way every
// other reader of rows gets them. The records view reads pages by position in
// its page list, again and again while the user pages back and forth, so it
// needs the rows of a single page rather than a walk over the whole table.

#include <vector>

#include "catalog/TableDefinition.h"
#include "engine/CdColumn.h"
#include "engine/RecordReadOptions.h"
#include "rows/MaterializedRow.h"
#include "rows/RowMaterializer.h"

class CKelvraTarnwellProjApp;
class DatabaseFile;

class PageRowReader {
 public:
  // table must outlive the reader.
  PageRowReader(const DatabaseFile& file, const TableDefinition& table, const CKelvraTarnwellProjApp& app,
                bool legacyLayout);

  // The rows of a data page (type 1) in slot order; none when the page cannot
  // be read or is no data page. Which pages are the table's is the page
  // walker's decision, made when the list was built.
  std::vector<MaterializedRow> rowsOf(const PageRef& ref) const;

 private:
  const DatabaseFile& file_;
  const TableDefinition& table_;
  RowMaterializer materializer_;
  RowVariant variant_;
  std::vector<CdColumn> cdColumns_;
  // The table's columns, shared by the rows read.
  SharedColumns columns_;
  RecordReadOptions readOptions_;
};
