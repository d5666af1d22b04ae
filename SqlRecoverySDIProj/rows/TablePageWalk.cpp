#include "rows/TablePageWalk.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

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
      script_(script),
      relay_(damage),
      damage_(&relay_, table.object.objectId, -1),
      walker_(file, table, catalog.legacyLayout, app.stopRequested, damage ? &damage_ : nullptr),
      purpose_(purpose),
      variant_(RowMaterializer::variantFor(table.columns)),
      columns_(shareColumns(table.columns)),
      cdColumns_(RowMaterializer::cdColumnsOf(table.columns)),
      decoder_(file, app, script) {
  setUpDecoder(decoder_, damage ? &damage_ : nullptr);
}

void TablePageWalk::setUpDecoder(PageDecoder& decoder, DamageSink* damage) {
  decoder.readOptions = RecordReadOptions::fromApp(app_);
  decoder.readOptions.legacyLayout = legacyLayout_;
  decoder.readOptions.columns = &cdColumns_;
  decoder.readOptions.damage = damage;
  decoder.readOptions.recordPool = &decoder.recordPool;
  const DatabaseFile* f = &file_;
  decoder.readOptions.readPage = [f](const PageRef& ref) { return f->readRawPage(ref); };
  decoder.materializer.setDamage(damage);
}

bool TablePageWalk::decodePage(WalkedPage& walked, PageDecoder& decoder,
                               const std::function<void(std::vector<MaterializedRow>&)>& use) {
  // Judged only when someone listens or asks to skip; the protection on the
  // bytes as read, before the page repairs its torn bits.
  const bool judge = decoder.readOptions.damage != nullptr || skipSuspectPages;
  const PageProtection protection = judge ? verifyPageProtection(ByteView(walked.raw)) : PageProtection::None;
  PrimaryRecordPage page(std::move(walked.raw));
  if (!page.headerValid) return false;
  page.load(decoder.readOptions);
  // The rows of the last page are written over (a consumer may take them).
  std::vector<MaterializedRow>& rows = decoder.rows;
  if (table_.columnsLost && !table_.columns.empty())
    rows = rawRecordRows(page, columns_, decoder.materializer);
  else
    decoder.materializer.materializePage(page, columns_, variant_, purpose_, rows);
  for (auto& row : rows) row.page = walked.ref;
  if (judge && !rows.empty()) {
    const std::string why = suspectPageReason(protection, page, walked.header.slotCount);
    if (!why.empty()) markSuspectRows(rows, page, why, skipSuspectPages, decoder.readOptions.damage);
  }
  use(rows);
  // The rows hold their own texts: the records are done with.
  decoder.recordPool.giveBack(page);
  return true;
}

void TablePageWalk::deliver(WalkedPage& walked, const PageRowsConsumer& consumer) {
  decodePage(walked, decoder_, [&](std::vector<MaterializedRow>& rows) {
    rowsDelivered += static_cast<std::int64_t>(rows.size());
    consumer(walked.ref, rows);
  });
}

template <typename Walk>
WalkKind TablePageWalk::runSteps(bool advancedMode, const Walk& onPage) {
  if (decoder_.readOptions.damage != nullptr)
    for (const DamageEntry& e : table_.catalogDamage) decoder_.readOptions.damage->report(e);
  for (const WalkStep& step : walker_.steps(advancedMode, WalkFor::Rows)) {
    if (app_.stopRequested.load() != 0) break;
    if (!walker_.walk(step, onPage)) continue;
    // Every walk of the 7.0/2000 layout counts as its own kind: the export
    // writes its progress lines by layout, not by the walk's start.
    return legacyLayout_ && step.kind != WalkKind::PageList ? WalkKind::Legacy : step.kind;
  }
  // A 7.0/2000 table whose walks found no page still had its walk.
  return legacyLayout_ && !advancedMode ? WalkKind::Legacy : WalkKind::None;
}

WalkKind TablePageWalk::run(const PageRowsConsumer& consumer) { return run(consumer, app_.advancedRecovery()); }

WalkKind TablePageWalk::run(const PageRowsConsumer& consumer, bool advancedMode) {
  return runSteps(advancedMode, [&](WalkedPage& page) { deliver(page, consumer); });
}

namespace {

// A page on its way through the workers: its bytes, what the walk reported
// before it was handed out, what decoding it reported, and its text.
struct PageJob {
  WalkedPage page;
  std::vector<DamageEntry> before;
  std::vector<DamageEntry> during;
  std::string text;
  bool delivered = false;  // its rows were read (run would hand them on)
  PageTally tally;
};

struct PageBatch {
  std::vector<PageJob> pages;
  bool done = false;  // guarded by the run's mutex
  std::exception_ptr error;
};

PageTally tallyOf(const std::vector<MaterializedRow>& rows) {
  PageTally tally;
  tally.rows = static_cast<std::int64_t>(rows.size());
  for (const MaterializedRow& row : rows) tally.deleted += row.origin != RecordOrigin::Live ? 1 : 0;
  return tally;
}

// Pages handed to a worker at once, and batches in flight at most: enough
// to keep both threads busy, little enough to stay in the caches.
constexpr std::size_t kBatchPages = 8;
constexpr std::size_t kBatchesInFlight = 6;

}  // namespace

WalkKind TablePageWalk::runFormatted(const PageRowsFormatter& format, const PageTextWriter& write, int workers) {
  const int count = workers > 0 ? workers : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 2);
  const bool reporting = decoder_.readOptions.damage != nullptr;

  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable finished;
  std::deque<PageBatch*> todo;
  std::deque<std::unique_ptr<PageBatch>> inFlight;  // in page order
  bool closing = false;

  // Each worker decodes with its own materializer, record pool and rows;
  // what it reports goes into the list of the page at hand.
  struct Worker {
    Worker(const DatabaseFile& file, const CKelvraTarnwellProjApp& app, ScriptExportContext* script,
           std::int32_t objectId)
        : decoder(file, app, script), relay(nullptr), context(&relay, objectId, -1) {}
    PageDecoder decoder;
    DamageRelay relay;
    DamageContext context;
  };
  std::vector<std::unique_ptr<Worker>> crew;
  for (int i = 0; i < count; ++i) {
    crew.push_back(std::make_unique<Worker>(file_, app_, script_, table_.object.objectId));
    setUpDecoder(crew.back()->decoder, reporting ? &crew.back()->context : nullptr);
  }
  auto workLoop = [&](Worker& w) {
    for (;;) {
      PageBatch* batch = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        work.wait(lock, [&] { return closing || !todo.empty(); });
        if (closing) return;
        batch = todo.front();
        todo.pop_front();
      }
      try {
        for (PageJob& job : batch->pages) {
          w.relay.hold(&job.during);
          decodePage(job.page, w.decoder, [&](std::vector<MaterializedRow>& rows) {
            job.delivered = true;
            job.tally = tallyOf(rows);
            format(rows, job.text);
          });
        }
      } catch (...) {
        batch->error = std::current_exception();
      }
      w.relay.hold(nullptr);
      std::lock_guard<std::mutex> lock(mutex);
      batch->done = true;
      finished.notify_all();
    }
  };

  std::vector<std::thread> threads;
  // However this thread leaves (a writer that throws), the workers stop and
  // are joined, and the walk reports straight to the sink again.
  auto stopWorkers = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closing = true;
    }
    work.notify_all();
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
    relay_.hold(nullptr);
  };
  struct Stop {
    decltype(stopWorkers)& now;
    ~Stop() { now(); }
  } stop{stopWorkers};
  for (auto& w : crew) threads.emplace_back(workLoop, std::ref(*w));

  // What the walk reports while it reads is held with the next page, so it
  // reaches the sink after the reports of the pages before, as in run.
  std::vector<DamageEntry> pending;
  relay_.hold(&pending);
  auto replay = [&](const std::vector<DamageEntry>& entries) {
    if (relay_.target() != nullptr)
      for (const DamageEntry& e : entries) relay_.target()->report(e);
  };
  // Writes the oldest batch once it is done; waits for it when asked.
  auto finishOldest = [&](bool wait) {
    std::unique_ptr<PageBatch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (inFlight.empty()) return false;
      PageBatch& oldest = *inFlight.front();
      if (!oldest.done) {
        if (!wait) return false;
        finished.wait(lock, [&] { return oldest.done; });
      }
      batch = std::move(inFlight.front());
      inFlight.pop_front();
    }
    if (batch->error) std::rethrow_exception(batch->error);
    for (PageJob& job : batch->pages) {
      replay(job.before);
      replay(job.during);
      if (!job.delivered) continue;
      rowsDelivered += job.tally.rows;
      write(job.text, job.tally);
    }
    return true;
  };
  auto filling = std::make_unique<PageBatch>();
  auto handOut = [&] {
    if (filling->pages.empty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      todo.push_back(filling.get());
      inFlight.push_back(std::move(filling));
    }
    work.notify_one();
    filling = std::make_unique<PageBatch>();
    while (finishOldest(inFlight.size() >= kBatchesInFlight)) {
    }
  };

  const WalkKind kind = runSteps(app_.advancedRecovery(), [&](WalkedPage& page) {
    PageJob job;
    job.page = std::move(page);
    job.before = std::move(pending);
    pending.clear();
    filling->pages.push_back(std::move(job));
    if (filling->pages.size() >= kBatchPages) handOut();
  });
  handOut();
  while (finishOldest(true)) {
  }
  relay_.hold(nullptr);
  replay(pending);
  stopWorkers();
  return kind;
}

WalkKind TablePageWalk::runText(const PageRowsFormatter& format, const PageTextWriter& write, int workers) {
  if (workers > 0) return runFormatted(format, write, workers);
  std::string text;
  return run([&](const PageRef&, std::vector<MaterializedRow>& rows) {
    text.clear();
    format(rows, text);
    write(text, tallyOf(rows));
  });
}
