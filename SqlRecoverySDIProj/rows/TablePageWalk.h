#pragma once
// A table's rows, page by page: the pages come from the table page walker,
// each page's records are parsed and materialised, and its rows handed to
// the consumer before the next page is read, so memory holds one page's rows
// at a time. The walk writes nothing itself: running totals, progress and
// log lines are the consumer's business.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
// Appends the text of one page's rows to out. Called on worker threads, for
// several pages at once: it must touch nothing but its arguments.
using PageRowsFormatter = std::function<void(const std::vector<MaterializedRow>& rows, std::string& out)>;
// What one page's text holds.
struct PageTally {
  std::int64_t rows = 0;
  std::int64_t deleted = 0;  // rows that are not live (ghosts, rows found by the deleted-record search)
};
// Receives the text of each page whose rows were read (the pages run hands
// to its consumer) and what it holds, on the calling thread, in page order.
using PageTextWriter = std::function<void(const std::string& text, const PageTally& tally)>;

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
  // The same walk with each page's rows decoded and formatted on `workers`
  // threads (0: one per processor, at most 2) while this thread reads the
  // pages and writes their texts in page order. The pages cross as raw
  // bytes and come back as text: no row crosses threads. What the walk
  // reports reaches the damage sink in the order of run.
  WalkKind runFormatted(const PageRowsFormatter& format, const PageTextWriter& write, int workers = 0);
  // runFormatted with workers above 0; with 0, the same text made on this
  // thread alone (run), the text buffer reused from page to page.
  WalkKind runText(const PageRowsFormatter& format, const PageTextWriter& write, int workers);

  // Pages read and rows handed over so far.
  std::int64_t pagesRead() const { return walker_.pagesRead; }
  std::int64_t rowsDelivered = 0;
  // Rows of suspect pages (suspectPageReason) are always marked in the
  // damage report; with this set they are also left out.
  bool skipSuspectPages = false;

 private:
  // What one thread needs to turn a page's bytes into rows.
  struct PageDecoder {
    PageDecoder(const DatabaseFile& file, const CKelvraTarnwellProjApp& app, ScriptExportContext* script)
        : materializer(file, app, script) {}
    RowMaterializer materializer;
    // The records of each delivered page go back here and the next page is
    // parsed into them: no allocation per record once the walk is going.
    RecordBufferPool recordPool;
    RecordReadOptions readOptions;
    // The rows of the page being delivered, reused from page to page.
    std::vector<MaterializedRow> rows;
  };
  // Passes what the walk reports on to the run's sink, or into a list
  // while the pages are decoded on other threads.
  class DamageRelay : public DamageSink {
   public:
    explicit DamageRelay(DamageSink* target) : target_(target) {}
    void report(const DamageEntry& entry) override {
      if (held_ != nullptr)
        held_->push_back(entry);
      else if (target_ != nullptr)
        target_->report(entry);
    }
    void hold(std::vector<DamageEntry>* into) { held_ = into; }
    DamageSink* target() const { return target_; }

   private:
    DamageSink* target_;
    std::vector<DamageEntry>* held_ = nullptr;
  };

  void setUpDecoder(PageDecoder& decoder, DamageSink* damage);
  void deliver(WalkedPage& page, const PageRowsConsumer& consumer);
  // Decodes a page with decoder and hands its rows to use (skipping
  // suspect rows as asked); false when the page holds no valid header.
  bool decodePage(WalkedPage& walked, PageDecoder& decoder,
                  const std::function<void(std::vector<MaterializedRow>&)>& use);
  template <typename Walk>
  WalkKind runSteps(bool advancedMode, const Walk& onPage);

  const DatabaseFile& file_;
  const TableDefinition& table_;
  const CKelvraTarnwellProjApp& app_;
  bool legacyLayout_;
  ScriptExportContext* script_;
  DamageRelay relay_;
  DamageContext damage_;
  TablePageWalker walker_;
  RowPurpose purpose_;
  RowVariant variant_;
  // The table's columns, shared by every row the walk delivers.
  SharedColumns columns_;
  std::vector<CdColumn> cdColumns_;
  // The decoder of the walk on this thread.
  PageDecoder decoder_;
};
