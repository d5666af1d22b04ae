// The inner loops of reading rows, on the bench database (testing/
// BenchDatabaseWriter.h): parsing the records of a table's pages, and
// walking a table into materialised rows (value decoding, CD expansion for
// the compressed tables, forwarded rows for Heap, LOB assembly for Blobs).
// The whole-process side of the same work is scripts/bench.sh.
//
// The file is VANTREL_BENCH_FILE when set, else a 64 MB bench database
// written once under the build tree.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "catalog/Catalog.h"
#include "catalog/CatalogBuilder.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "common/WideText.h"
#include "engine/DatabaseFile.h"
#include "engine/PrimaryRecordPage.h"
#include "rows/RowMaterializer.h"
#include "rows/TablePageWalk.h"
#include "rows/TablePageWalker.h"
#include "testing/BenchDatabaseWriter.h"

namespace {

namespace fs = std::filesystem;
using synth::BenchTable;

fs::path benchDatabase() {
  if (const char* f = std::getenv("VANTREL_BENCH_FILE")) return f;
  const fs::path path = fs::path(VANTREL_BENCH_WORK_DIR) / "rows-64mb-seed1.mdf";
  if (fs::exists(path)) return path;
  fs::create_directories(path.parent_path());
  synth::BenchOptions options;
  options.sizeMb = 64;
  if (!synth::writeBenchDatabase(path, options).ok) return {};
  return path;
}

struct Opened {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;

  Opened() {
    app.loadCollationMap();
    app.recoveryMode = 1;
    file = openDatabaseFile(wide::fromUtf8(benchDatabase().string()), ui, app, 0);
    if (file && file->opened) catalog = buildCatalog(*file, app, ui);
  }

  const ObjectEntry* table(BenchTable t) const {
    if (!catalog) return nullptr;
    const std::u16string name = synth::benchTableName(t);
    for (const ObjectEntry& o : catalog->objects)
      if (o.typeCode == u"U " && o.name == name) return &o;
    return nullptr;
  }
};

Opened& opened() {
  static Opened db;
  return db;
}

// Rows of a table as every reader gets them: pages walked, records parsed,
// values decoded into texts.
void tableRows(benchmark::State& state, BenchTable t) {
  Opened& db = opened();
  const ObjectEntry* object = db.table(t);
  if (object == nullptr) {
    state.SkipWithError("the bench database did not open");
    return;
  }
  std::int64_t rows = 0, pages = 0;
  for (auto _ : state) {
    db.catalog->buildTableDefinition(*object);
    TablePageWalk walk(*db.file, *db.catalog, db.catalog->current, db.app);
    walk.run([](const PageRef&, std::vector<MaterializedRow>&) {});
    rows += walk.rowsDelivered;
    pages += walk.pagesRead();
  }
  state.SetItemsProcessed(rows);
  state.SetBytesProcessed(pages * 8192);
}

// Records of the table's pages parsed (and CD records expanded), the pages
// already in memory: no value decoding.
void recordParse(benchmark::State& state, BenchTable t) {
  Opened& db = opened();
  const ObjectEntry* object = db.table(t);
  if (object == nullptr) {
    state.SkipWithError("the bench database did not open");
    return;
  }
  db.catalog->buildTableDefinition(*object);
  const TableDefinition& table = db.catalog->current;
  std::vector<std::vector<std::uint8_t>> pages;
  TablePageWalker walker(*db.file, table, db.catalog->legacyLayout, db.app.stopRequested);
  for (const WalkStep& step : walker.steps(false, WalkFor::Rows))
    if (walker.walk(step, [&pages](WalkedPage& page) { pages.push_back(page.raw); })) break;
  const std::vector<CdColumn> cd = RowMaterializer::cdColumnsOf(table.columns);
  RecordReadOptions options = RecordReadOptions::fromApp(db.app);
  options.columns = &cd;
  std::int64_t records = 0;
  for (auto _ : state) {
    for (const auto& raw : pages) {
      PrimaryRecordPage page(raw);
      page.load(options);
      records += static_cast<std::int64_t>(page.records.size());
    }
  }
  state.SetItemsProcessed(records);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pages.size()) *
                          8192);
}

#define VANTREL_TABLE_BENCH(fn, table) BENCHMARK_CAPTURE(fn, table, BenchTable::k##table)->Unit(benchmark::kMillisecond)

VANTREL_TABLE_BENCH(recordParse, Narrow);
VANTREL_TABLE_BENCH(recordParse, Wide);
VANTREL_TABLE_BENCH(recordParse, RowCompressed);
VANTREL_TABLE_BENCH(recordParse, PageCompressed);
VANTREL_TABLE_BENCH(recordParse, Heap);
VANTREL_TABLE_BENCH(tableRows, Narrow);
VANTREL_TABLE_BENCH(tableRows, Wide);
VANTREL_TABLE_BENCH(tableRows, Blobs);
VANTREL_TABLE_BENCH(tableRows, RowCompressed);
VANTREL_TABLE_BENCH(tableRows, PageCompressed);
VANTREL_TABLE_BENCH(tableRows, Heap);

}  // namespace

BENCHMARK_MAIN();
