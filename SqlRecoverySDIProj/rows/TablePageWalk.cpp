#include "rows/TablePageWalk.h"

#include <algorithm>

#include "catalog/Catalog.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "engine/DatabaseFile.h"
#include "engine/PrimaryRecordPage.h"
#include "engine/SuspectPage.h"
#include "rows/NumberText.h"

namespace {

// Each row of a suspect page gets its own entry (page and slot), so that a
// user can find it; with skip the rows are then left out.
void markSuspectRows(std::vector<MaterializedRow>& rows, const RecordPage& page, const std::string& why, bool skip,
                     DamageSink* damage) {
  if (damage != nullptr) {
    for (const MaterializedRow& row : rows) {
      DamageEntry e;
      e.kind = DamageKind::SuspectPageRow;
      e.fileId = row.page.fileId;
      e.page = row.page.pageNumber;
      e.slot = row.slot;
      if (row.slot >= 0 && std::size_t(row.slot) < page.slotOffsets.size())
        e.byteOffset = page.slotOffsets[std::size_t(row.slot)];
      e.detail = "row from a page whose " + why + (skip ? " (left out)" : "");
      damage->report(e);
    }
  }
  if (skip) rows.clear();
}

}  // namespace

std::vector<MaterializedRow> rawRecordRows(const RecordPage& page, const SharedColumns& columns,
                                           const RowMaterializer& materializer) {
  std::vector<MaterializedRow> rows;
  if (!columns || columns->empty()) return rows;
  const std::size_t limit = std::min<std::size_t>(page.records.size(), page.header.slotCount);
  for (std::size_t slot = 0; slot < limit; ++slot) {
    const CRecord* record = page.records[slot].get();
    if (record == nullptr || !record->rawRecord || !materializer.takesRecord(*record)) continue;
    MaterializedRow row;
    row.definitions = columns;
    MaterializedColumn column(&columns->front());
    column.valueText = numtext::hexText(ByteView(*record->rawRecord), true);
    row.columns.push_back(std::move(column));
    row.page = PageRef{page.header.pageIdFileId, page.header.pageId, 0, 0};
    row.slot = static_cast<int>(slot);
    row.isGhost = record->isGhostLike;
    row.origin = record->origin();
    rows.push_back(std::move(row));
  }
  return rows;
}

TablePageWalk::TablePageWalk(const DatabaseFile& file, const Catalog& catalog, const TableDefinition& table,
                             const CKelvraTarnwellProjApp& app, ScriptExportContext* script, RowPurpose purpose,
                             DamageSink* damage)
    : file_(file),
      table_(table),
      app_(app),
      legacyLayout_(catalog.legacyLayout),
      damage_(damage, table.object.objectId, -1),
      walker_(file, table, catalog.legacyLayout, app.stopRequested, damage ? &damage_ : nullptr),
      materializer_(file, app, script),
      purpose_(purpose),
      variant_(RowMaterializer::variantFor(table.columns)),
      columns_(shareColumns(table.columns)),
      cdColumns_(RowMaterializer::cdColumnsOf(table.columns)) {
  readOptions_ = RecordReadOptions::fromApp(app);
  readOptions_.legacyLayout = catalog.legacyLayout;
  readOptions_.columns = &cdColumns_;
  readOptions_.damage = damage ? &damage_ : nullptr;
  readOptions_.recordPool = &recordPool_;
  const DatabaseFile* f = &file;
  readOptions_.readPage = [f](const PageRef& ref) { return f->readRawPage(ref); };
  materializer_.setDamage(readOptions_.damage);
}

void TablePageWalk::deliver(WalkedPage& walked, const PageRowsConsumer& consumer) {
  // Judged only when someone listens or asks to skip; the protection on the
  // bytes as read, before the page repairs its torn bits.
  const bool judge = readOptions_.damage != nullptr || skipSuspectPages;
  const PageProtection protection = judge ? verifyPageProtection(ByteView(walked.raw)) : PageProtection::None;
  PrimaryRecordPage page(std::move(walked.raw));
  if (!page.headerValid) return;
  page.load(readOptions_);
  // The rows of the last page are written over (a consumer may take them).
  std::vector<MaterializedRow>& rows = rows_;
  if (table_.columnsLost && !table_.columns.empty())
    rows = rawRecordRows(page, columns_, materializer_);
  else
    materializer_.materializePage(page, columns_, variant_, purpose_, rows);
  for (auto& row : rows) row.page = walked.ref;
  if (judge && !rows.empty()) {
    const std::string why = suspectPageReason(protection, page, walked.header.slotCount);
    if (!why.empty()) markSuspectRows(rows, page, why, skipSuspectPages, readOptions_.damage);
  }
  rowsDelivered += static_cast<std::int64_t>(rows.size());
  consumer(walked.ref, rows);
  // The rows hold their own texts: the records are done with.
  recordPool_.giveBack(page);
}

WalkKind TablePageWalk::run(const PageRowsConsumer& consumer) { return run(consumer, app_.advancedRecovery()); }

WalkKind TablePageWalk::run(const PageRowsConsumer& consumer, bool advancedMode) {
  if (readOptions_.damage != nullptr)
    for (const DamageEntry& e : table_.catalogDamage) readOptions_.damage->report(e);
  for (const WalkStep& step : walker_.steps(advancedMode, WalkFor::Rows)) {
    if (app_.stopRequested.load() != 0) break;
    if (!walker_.walk(step, [&](WalkedPage& page) { deliver(page, consumer); })) continue;
    // Every walk of the 7.0/2000 layout counts as its own kind: the export
    // writes its progress lines by layout, not by the walk's start.
    return legacyLayout_ && step.kind != WalkKind::PageList ? WalkKind::Legacy : step.kind;
  }
  // A 7.0/2000 table whose walks found no page still had its walk.
  return legacyLayout_ && !advancedMode ? WalkKind::Legacy : WalkKind::None;
}
