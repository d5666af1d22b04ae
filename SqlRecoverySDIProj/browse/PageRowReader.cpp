#include "browse/PageRowReader.h"

#include "common/CKelvraTarnwellProjApp.h"
#include "engine/DatabaseFile.h"
#include "engine/PageGeometry.h"
#include "engine/PrimaryRecordPage.h"

PageRowReader::PageRowReader(const DatabaseFile& file, const TableDefinition& table, const CKelvraTarnwellProjApp& app,
                             bool legacyLayout)
    : file_(file),
      table_(table),
      materializer_(file, app),
      variant_(RowMaterializer::variantFor(table.columns)),
      cdColumns_(RowMaterializer::cdColumnsOf(table.columns)),
      columns_(shareColumns(table.columns)) {
  readOptions_ = RecordReadOptions::fromApp(app);
  readOptions_.legacyLayout = legacyLayout;
  readOptions_.columns = &cdColumns_;
  const DatabaseFile* f = &file;
  readOptions_.readPage = [f](const PageRef& ref) { return f->readRawPage(ref); };
}

std::vector<MaterializedRow> PageRowReader::rowsOf(const PageRef& ref) const {
  auto raw = file_.readRawPage(ref);
  if (!raw) return {};
  PrimaryRecordPage page(std::move(*raw));
  if (!page.headerValid || page.header.type != page::kTypeData) return {};
  page.load(readOptions_);
  std::vector<MaterializedRow> rows = materializer_.materializePage(page, columns_, variant_, RowPurpose::TableRows);
  for (auto& row : rows) row.page = PageRef{ref.fileId, ref.pageNumber, 0, 0};
  return rows;
}
