#pragma once
// The file-level entry points the fuzzers drive, shared with the regression
// test that replays fuzz/corpus-regressions/ in the normal test build:
// large-value trees over text pages, the catalog readers over system pages,
// the whole open -> catalog -> rows path, and the snapshot loader. Each
// works on bytes in memory (the snapshot loader reads them from a scratch
// file, as it only reads files) and must neither crash nor read outside
// them. Secondary files are never opened: a damaged file-table row could
// name any path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "catalog/CatalogBuilder.h"
#include "catalog/ModuleTexts.h"
#include "catalog/ObjectTypes.h"
#include "catalog/SystemRecord.h"
#include "catalog/SystemTableReaders.h"
#include "common/CKelvraTarnwellProjApp.h"
#include "common/RecordingUiPort.h"
#include "engine/CPage_Header.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/MemoryByteSource.h"
#include "engine/SlotArray.h"
#include "fuzz/PageFileMutator.h"
#include "rows/LobReader.h"
#include "rows/TablePageWalk.h"
#include "snapshot/SnapshotFile.h"

namespace fuzztargets {

inline std::unique_ptr<ByteSource> noSecondaryFile(const std::u16string&) { return nullptr; }

inline void useDefaultCollation(CKelvraTarnwellProjApp& app) {
  app.collationMap[872468488] = {u"SQL_Latin1_General_CP1_CI_AS", 1252};
  app.collationMap[65572] = {u"Chinese_PRC_BIN", 936};
}

// Bytes padded with zeros to whole pages: what the page-structured targets
// read however long the input is.
inline std::vector<std::uint8_t> wholePages(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.resize((size + kFuzzPageSize - 1) / kFuzzPageSize * kFuzzPageSize, 0);
  return bytes;
}

// Large values over text pages. Page 0 of the input says what to read:
//   byte 0: bit 0 a complex root (else a text pointer), bits 1-3 how the
//           bytes become text (8-bit, wide, hex, sql_variant, xml)
//   byte 1: the length of the root or pointer, which follows from byte 2
// Pages 1 onwards are the file's pages at their positions (page 0 is never
// read as a large-value page).
inline void lobTree(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const std::size_t rootLength = std::min<std::size_t>(data[1], size - 2);
  const ByteView root(data + 2, rootLength);
  LobReadOptions options;
  switch ((data[0] >> 1) & 7) {
    case 1:
      options.isWide = true;
      break;
    case 2:
      options.asHex = true;
      break;
    case 3:
      options.isVariant = true;
      break;
    case 4:
      options.collect = true;
      break;
    case 5:
      options.codePage = 936;
      break;
    default:
      break;
  }

  static CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  DatabaseFile file(ui, app);
  file.openSource = &noSecondaryFile;
  std::vector<std::uint8_t> bytes = wholePages(data, size);
  file.fileLength = static_cast<std::int64_t>(bytes.size());
  file.pageCount = file.fileLength / static_cast<std::int64_t>(kFuzzPageSize);
  file.source = std::make_unique<MemoryByteSource>(std::move(bytes));
  file.opened = true;

  DamageReport damage;
  LobReader reader(file, app, &damage);
  const bool complexRoot = (data[0] & 1) != 0;
  const LobValue value = complexRoot ? reader.readComplexRoot(root) : reader.readTextPointer(root);
  // A value that broke says so, once.
  if (value.complete != damage.empty()) __builtin_trap();
  (void)reader.textOf(value, options);
  (void)(complexRoot ? reader.complexRootText(root, options) : reader.textPointerText(root, options));
}

// Every row decoder of the catalog over every record of one page, whatever
// system table the page claims to belong to.
inline void systemRowsOfPage(std::span<std::uint8_t> page) {
  const auto header = decodePageHeader(page);
  if (!header) return;
  const SlotArray slots = buildSlotArray(page, header->slotCount);
  for (std::uint16_t offset : slots.offsets) {
    const auto row = parseSystemRecord(ByteView(page), offset);
    if (!row) continue;
    for (std::size_t i = 0; i < row->varColumns.size() + 1; ++i) {
      (void)systemrows::nameOf(*row, i);
      (void)row->varBytes(i);
    }
    (void)systemrows::databaseFile(*row);
    (void)systemrows::object(*row);
    (void)systemrows::legacyObject(*row);
    (void)systemrows::allocUnit(*row);
    (void)systemrows::rowset(*row);
    (void)systemrows::column(*row);
    (void)systemrows::legacyColumn(*row);
    (void)systemrows::type(*row);
    (void)systemrows::legacyType(*row);
    (void)systemrows::rowsetColumn(*row);
    (void)systemrows::rowsetColumnMap(*row);
    (void)systemrows::hobtColumn(*row);
    (void)systemrows::objectReference(*row);
    (void)systemrows::index(*row);
    (void)systemrows::indexColumn(*row);
    (void)systemrows::legacyIndex(*row);
    (void)systemrows::legacyReference(*row);
  }
}

// An open data file in memory with its catalog, as a run has them.
struct OpenedFile {
  CKelvraTarnwellProjApp app;
  RecordingUiPort ui;
  DamageReport damage;
  std::unique_ptr<DatabaseFile> file;
  std::unique_ptr<Catalog> catalog;
};

inline bool openWithCatalog(OpenedFile& run, std::vector<std::uint8_t> bytes, const MapLoader& loadMaps = {}) {
  useDefaultCollation(run.app);
  run.file = openDatabaseFile(std::make_unique<MemoryByteSource>(std::move(bytes)), u"/fuzz/input.mdf", run.ui, run.app,
                              0, loadMaps);
  if (!run.file || !run.file->opened) return false;
  run.file->openSource = &noSecondaryFile;
  run.catalog = buildCatalog(*run.file, run.app, run.ui);
  if (!run.catalog) return false;
  readModuleTexts(*run.file, *run.catalog, run.app, run.ui, &run.damage);
  return true;
}

// Every definition the catalog can build: tables, views and the rest.
inline void buildEveryDefinition(Catalog& catalog) {
  const std::vector<ObjectEntry> objects = catalog.objects;  // buildTableDefinition may add to the lists
  for (const ObjectEntry& object : objects) {
    for (const ColumnDefinition& c : catalog.buildTableDefinition(object))
      (void)catalog.computedExpressionOf(object.objectId, c.columnId);
    (void)catalog.storedRowCount(object.objectId);
    (void)catalog.moduleTextOf(object.objectId);
  }
}

// The rows of every user table, in standard mode and in advanced mode with
// deleted records (and the deep search for them) shown. Returns the rows of
// standard mode.
inline std::size_t walkEveryTable(OpenedFile& run) {
  Catalog& catalog = *run.catalog;
  std::size_t standardRows = 0;
  const std::vector<ObjectEntry> objects = catalog.objects;
  for (const ObjectEntry& object : objects) {
    if (object.typeCode != objtype::kUserTable) continue;
    catalog.buildTableDefinition(object);
    for (bool advanced : {false, true}) {
      run.app.showDeletedRecords = advanced ? 1 : 0;
      run.app.deepScanDeletedRecords = advanced ? 1 : 0;
      TablePageWalk walk(*run.file, catalog, catalog.current, run.app, nullptr, RowPurpose::TableRows, &run.damage);
      // Every row is a copy of the table's column list (one raw column when
      // the catalog lost the columns), placed on the page it came from.
      const TableDefinition& table = catalog.current;
      const std::size_t width = table.columnsLost ? 1 : table.columns.size();
      walk.run(
          [width](const PageRef& page, std::vector<MaterializedRow>& rows) {
            for (const MaterializedRow& row : rows)
              if (row.columns.size() != width || row.page != page) __builtin_trap();
          },
          advanced);
      if (!advanced) standardRows += static_cast<std::size_t>(walk.rowsDelivered);
    }
  }
  (void)run.damage.summaryLine();
  (void)run.damage.toTsv();
  return standardRows;
}

// The catalog readers: the row decoders over every page of the input, then
// the input opened as a data file and its catalog built from it. Returns
// the number of user tables the catalog lists.
inline std::size_t catalogPages(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes = wholePages(data, size);
  for (std::size_t at = 0; at < bytes.size(); at += kFuzzPageSize)
    systemRowsOfPage(std::span<std::uint8_t>(bytes.data() + at, kFuzzPageSize));
  OpenedFile run;
  if (!openWithCatalog(run, std::vector<std::uint8_t>(data, data + size))) return 0;
  buildEveryDefinition(*run.catalog);
  std::size_t tables = 0;
  for (const ObjectEntry& object : run.catalog->objects) tables += object.typeCode == objtype::kUserTable ? 1 : 0;
  return tables;
}

// The whole path of a run over a data file in memory: open, sweep, catalog,
// module texts and the rows of every table. Returns the rows of standard
// mode.
inline std::size_t fileRows(const std::uint8_t* data, std::size_t size) {
  OpenedFile run;
  if (!openWithCatalog(run, std::vector<std::uint8_t>(data, data + size))) return 0;
  return walkEveryTable(run);
}

// The data file a snapshot is loaded against: a small writer-made database,
// set by the fuzzer (or the test) before the first input.
inline std::vector<std::uint8_t>& snapshotBaseFile() {
  static std::vector<std::uint8_t> bytes;
  return bytes;
}

// The snapshot loader: the input is a snapshot file, written to scratch and
// loaded as a run loads one (its settings, then its page maps in place of
// the sweep) against snapshotBaseFile(); then the catalog and the rows are
// read through the maps it gave. Returns the rows of standard mode.
inline std::size_t snapshotMaps(const std::uint8_t* data, std::size_t size, const std::filesystem::path& scratch) {
  {
    std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return 0;
  }
  const std::u16string path = scratch.u16string();
  SnapshotSettings settings;
  if (!readSnapshotSettings(path, settings)) return 0;
  OpenedFile run;
  if (!loadSnapshotSettings(path, run.app)) return 0;
  if (run.app.snapshotDataPath != settings.dataPath) __builtin_trap();
  const MapLoader loader = [&run, &path](DatabaseFile& file) { return loadSnapshotMaps(path, file, run.ui); };
  if (!openWithCatalog(run, snapshotBaseFile(), loader)) return 0;
  return walkEveryTable(run);
}

}  // namespace fuzztargets
