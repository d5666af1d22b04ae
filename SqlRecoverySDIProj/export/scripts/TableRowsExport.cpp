#include "export/scripts/TableRowsExport.h"

#include "catalog/Catalog.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/OutputSet.h"
#include "common/StopSignals.h"
#include "common/UiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "export/scripts/InsertBatchWriter.h"
#include "rows/PageRowsPipeline.h"
#include "rows/ScriptExportContext.h"

namespace {

constexpr std::int64_t kSeparatorRows = 500;
constexpr std::int64_t kPageListSeparatorRows = 1000;
const std::u16string kGo = u"GO\r\n";

int clampedInt(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

TableRowsExport::TableRowsExport(const DatabaseFile& file, const Catalog& catalog, const TableDefinition& table,
                                 CKelvraTarnwellProjApp& app, UiPort& ui, ScriptExportContext* script,
                                 bool advancedMode, DamageSink* damage)
    : catalog_(catalog),
      table_(table),
      app_(app),
      ui_(ui),
      walk_(file, catalog, table, app, script, RowPurpose::TableRows, damage),
      advancedMode_(advancedMode),
      script_(script) {}

void TableRowsExport::separateByRunningTotal(InsertBatchWriter& writer) {
  if (total_ == 0) return;
  if (total_ % kSeparatorRows == 0 || total_ - totalAtSeparator_ > kSeparatorRows) {
    writer.appendToDataFile(kGo);
    totalAtSeparator_ = total_;
  }
}

void TableRowsExport::separateByPage(InsertBatchWriter& writer, std::size_t pageRows) {
  const auto rows = static_cast<std::int64_t>(pageRows);
  if (rows != 0 && (rows % kSeparatorRows == 0 || rows > kSeparatorRows)) writer.appendToDataFile(kGo);
  if (total_ % kPageListSeparatorRows == 0) writer.appendToDataFile(kGo);
}

void TableRowsExport::pageDone() {
  ++pagesDone_;
  // Once a file cannot be written, the rest of the table has nowhere to go.
  if (script_ != nullptr && script_->output != nullptr && script_->output->failed()) app_.stopRequested = 1;
  // The line that announced the table counts up in place.
  const std::u16string counter = wide::format(" row %lld inserted", static_cast<long long>(total_));
  ui_.statusText(counter);
  app_.replaceLastOutputLine(ui_, counter, false);
  ui_.progressPosition(clampedInt(pagesDone_));
}

void TableRowsExport::totalLine() {
  app_.appendOutputLine(ui_, wide::format("Total Number of record inserted =  %lld .", static_cast<long long>(total_)));
}

WalkKind TableRowsExport::run(InsertBatchWriter& writer) {
  const auto pageCount = static_cast<std::int64_t>(table_.tablePages.size());
  ui_.progressRange(0, clampedInt(pageCount));

  auto byTotal = [&](const PageRef&, std::vector<MaterializedRow>& rows) {
    total_ += static_cast<std::int64_t>(writer.appendInsertBatch(rows));
    pageDone();
    separateByRunningTotal(writer);
  };

  // Rows are read and decoded on a second thread while this one writes
  // them (side files of large values are written by the walk, in its order).
  PageRowsPipeline pipeline(walk_, app_.stopRequested);
  if (advancedMode_) {
    pipeline.run(
        [&](const PageRef&, std::vector<MaterializedRow>& rows) {
          const std::size_t written = writer.appendInsertBatch(rows);
          total_ += static_cast<std::int64_t>(written);
          separateByPage(writer, written);
          if (pageCount > 0)
            ui_.statusText(
                wide::format("%lld%% rows have been processed", static_cast<long long>(pagesDone_ * 100 / pageCount)));
          pageDone();
        },
        true);
    ui_.progressPosition(clampedInt(pageCount));
    totalLine();
    // Here a stop ends this table's rows only; the export goes on. A
    // signal or a failed write ends the whole export.
    const bool failed = script_ != nullptr && script_->output != nullptr && script_->output->failed();
    if (app_.stopRequested.load() != 0 && stopsignals::received() == 0 && !failed) app_.stopRequested = 0;
    return WalkKind::PageList;
  }

  if (catalog_.legacyLayout) {
    const bool firstPageForm = table_.legacyIndex.firstPage.pageNumber != 0;
    if (!firstPageForm) app_.appendOutputLine(ui_, u"");
    pipeline.run(byTotal, false);
    ui_.progressPosition(clampedInt(pageCount));
    if (firstPageForm && total_ > 0) {
      const std::u16string span = wide::format("%d rows to %lld", 0, static_cast<long long>(total_));
      ui_.statusText(span);
      app_.appendOutputLine(ui_, span);
    }
    totalLine();
    return WalkKind::Legacy;
  }

  const WalkKind ran = pipeline.run(byTotal, false);
  if (ran != WalkKind::None) ui_.progressPosition(clampedInt(pageCount));
  totalLine();
  return ran;
}
