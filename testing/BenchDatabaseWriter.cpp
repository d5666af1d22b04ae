#include "testing/BenchDatabaseWriter.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "testing/BenchRowEncoder.h"
#include "testing/BootPageBuilder.h"
#include "testing/CdRecordBuilder.h"
#include "testing/CompressedPageBuilder.h"
#include "testing/FileHeaderPageBuilder.h"
#include "testing/PageStreamFile.h"
#include "testing/PfsPageBuilder.h"
#include "testing/RecordBuilder.h"
#include "testing/StreamAllocator.h"
#include "testing/StreamCatalog.h"
#include "testing/StreamIndexLevels.h"
#include "testing/StreamLobWriter.h"

namespace synth {

namespace {

constexpr std::uint32_t kLsnFile = 40;
constexpr std::uint32_t kBootPage = 9;
// Pages the catalog, the fixed pages and the IAM pages take besides the
// tables: eleven system tables with an extent each, and some slack.
constexpr std::uint64_t kOverheadPages = 128;
// Columns of the Narrow layout, and which of them page compression gives
// an anchor (a prefix to share) or dictionary entries.
constexpr std::size_t kNameColumn = 1;
constexpr std::size_t kCreatedColumn = 2;
constexpr std::size_t kAmountColumn = 3;
constexpr std::size_t kMaxDictionaryEntries = 255;
// A forwarding stub: status byte and the 8-byte address of the moved row.
constexpr std::size_t kStubSize = 9;

std::vector<std::uint8_t> keyOf(std::int64_t id) {
  std::vector<std::uint8_t> k;
  putU32(k, static_cast<std::uint32_t>(id));
  return k;
}

// One page of a page-compressed table as it fills: the anchor values come
// from its first row; a value met a second time on the page becomes a
// dictionary entry, used by it and every later row. Sizes are exact at each
// step, so the page is known to fit before it is built.
class CompressedPageFill {
 public:
  // The row's columns in row-compression form (their bytes in one buffer,
  // nulls flagged). False when the row does not fit; the page is left as it
  // was.
  struct Row {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> start;  // per column, into bytes; end is the next start
    std::vector<bool> null;
    std::span<const std::uint8_t> column(std::size_t c) const {
      return std::span<const std::uint8_t>(bytes).subspan(start[c], start[c + 1] - start[c]);
    }
  };

  bool add(const Row& row) {
    const std::size_t columns = row.null.size();
    if (records_.empty()) {
      anchor_.assign(columns, std::nullopt);
      for (std::size_t c : {kNameColumn, kCreatedColumn}) {
        if (c >= columns || row.null[c]) continue;
        const auto v = row.column(c);
        anchor_[c] = std::vector<std::uint8_t>(v.begin(), v.end());
      }
      CdRecordBuilder a;
      for (const auto& v : anchor_) v ? a.value(*v) : a.null();
      anchorRecord_ = a.build();
    }
    // New dictionary entries this row would add: (column, slot, stored form).
    struct NewEntry {
      std::size_t column;
      std::uint64_t hash;
      std::vector<std::uint8_t> stored;
    };
    std::vector<NewEntry> added;
    encoder_.begin();
    for (std::size_t c = 0; c < columns; ++c) {
      if (row.null[c]) {
        encoder_.null();
        continue;
      }
      const auto v = row.column(c);
      if ((c == kNameColumn || c == kAmountColumn) && !v.empty()) {
        const std::uint64_t h = hashOf(c, v);
        const Slot* slot = find(h, c, v);
        if (slot && slot->symbol >= 0) {
          encoder_.dictionary(static_cast<std::uint8_t>(slot->symbol));
          continue;
        }
        if (slot && dictionary_.size() + added.size() < kMaxDictionaryEntries) {
          encoder_.dictionary(static_cast<std::uint8_t>(dictionary_.size() + added.size()));
          added.push_back({c, h, stored(c, v)});
          continue;
        }
      }
      if (anchor_[c] && std::equal(v.begin(), v.end(), anchor_[c]->begin(), anchor_[c]->end())) {
        encoder_.empty();  // code 1 on an anchored column: the whole anchor value
      } else if (anchor_[c]) {
        encoder_.value(stored(c, v));
      } else {
        encoder_.value(v);
      }
    }
    encoder_.finish(record_);
    std::size_t dictionaryBytes = dictionaryBytes_;
    for (const NewEntry& e : added) dictionaryBytes += 2 + e.stored.size();
    const std::size_t entries = dictionary_.size() + added.size();
    const std::size_t ci = entries == 0 ? 5 + anchorRecord_.size() : 7 + anchorRecord_.size() + 2 + dictionaryBytes;
    const std::size_t used = kPageHeaderSize + ci + recordBytes_ + record_.size() + 2 * (records_.size() + 1);
    if (used > kPageSize) return false;

    for (NewEntry& e : added) {
      Slot* slot = find(e.hash, e.column, row.column(e.column));
      slot->symbol = static_cast<std::int16_t>(dictionary_.size());
      dictionaryBytes_ += 2 + e.stored.size();
      dictionary_.push_back(std::move(e.stored));
    }
    for (std::size_t c : {kNameColumn, kAmountColumn})
      if (c < columns && !row.null[c] && !row.column(c).empty()) remember(c, row.column(c));
    recordBytes_ += record_.size();
    records_.push_back(record_);
    return true;
  }

  bool empty() const { return records_.empty(); }

  // Starts the next page.
  void clear() {
    records_.clear();
    recordBytes_ = 0;
    dictionary_.clear();
    dictionaryBytes_ = 0;
    arena_.clear();
    ++generation_;
  }

  // The page, ready but for its header links.
  CompressedPageBuilder build(std::uint32_t number) const {
    CompressedPageBuilder p(number);
    p.anchor(anchorRecord_);
    for (const auto& e : dictionary_) p.dictionaryEntry(e);
    for (const auto& rec : records_) p.addRecord(rec);
    return p;
  }

 private:
  // The values met on this page: an open-addressed table whose slots count
  // as empty unless they carry the current generation, so a new page costs
  // nothing to clear.
  struct Slot {
    std::uint64_t generation = 0;
    std::uint64_t hash = 0;
    std::size_t column = 0;
    std::size_t at = 0, size = 0;  // the value's bytes in arena_
    std::int16_t symbol = -1;      // its dictionary entry, when it has one
  };
  static constexpr std::size_t kSlots = 4096;  // more than twice the values a page can hold

  static std::uint64_t hashOf(std::size_t column, std::span<const std::uint8_t> v) {
    std::uint64_t h = 1469598103934665603ull ^ column;
    for (std::uint8_t b : v) h = (h ^ b) * 1099511628211ull;
    return h;
  }
  Slot* find(std::uint64_t h, std::size_t column, std::span<const std::uint8_t> v) {
    for (std::size_t i = h % kSlots;; i = (i + 1) % kSlots) {
      Slot& s = slots_[i];
      if (s.generation != generation_) return nullptr;
      if (s.hash == h && s.column == column && s.size == v.size() &&
          std::equal(v.begin(), v.end(), arena_.begin() + static_cast<std::ptrdiff_t>(s.at)))
        return &s;
    }
  }
  void remember(std::size_t column, std::span<const std::uint8_t> v) {
    const std::uint64_t h = hashOf(column, v);
    if (find(h, column, v)) return;
    std::size_t i = h % kSlots;
    while (slots_[i].generation == generation_) i = (i + 1) % kSlots;
    slots_[i] = {generation_, h, column, arena_.size(), v.size(), -1};
    arena_.insert(arena_.end(), v.begin(), v.end());
  }
  // A value of an anchored column is stored as [prefix length][suffix];
  // dictionary entries of such a column too.
  std::vector<std::uint8_t> stored(std::size_t c, std::span<const std::uint8_t> v) const {
    if (!anchor_[c]) return std::vector<std::uint8_t>(v.begin(), v.end());
    const std::vector<std::uint8_t>& a = *anchor_[c];
    std::size_t p = 0;
    while (p < v.size() && p < a.size() && v[p] == a[p]) ++p;
    return prefixed(p, v.subspan(p));
  }

  std::vector<std::optional<std::vector<std::uint8_t>>> anchor_;
  std::vector<std::uint8_t> anchorRecord_;
  std::vector<std::vector<std::uint8_t>> dictionary_;
  std::size_t dictionaryBytes_ = 0;
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
  std::uint64_t generation_ = 1;
  std::vector<std::uint8_t> arena_;
  std::vector<std::vector<std::uint8_t>> records_;
  std::size_t recordBytes_ = 0;
  CdEncoder encoder_;
  std::vector<std::uint8_t> record_;
};

// The rows of one table, page after page.
class TableStream {
 public:
  TableStream(StreamAllocator& alloc, PageStreamFile& out, StreamCatalog& catalog, BenchTable table, std::uint64_t seed)
      : alloc_(alloc),
        out_(out),
        table_(table),
        seed_(seed),
        schema_(benchTableSchema(table)),
        encoder_(schema_),
        heap_(table == BenchTable::kHeap) {
    placed_.schema = &schema_;
    placed_.objectId = catalog.newObjectId();
    placed_.rowsetId = catalog.newUnitId();
    placed_.dataUnit = catalog.newUnitId();
    placed_.compression = benchCompression(table);
    unit_ = alloc_.newUnit(placed_.dataUnit);
    const bool hasLob = std::any_of(schema_.columns.begin(), schema_.columns.end(),
                                    [](const ColumnDescription& c) { return c.maxLength == kMaxLength; });
    if (hasLob) {
      placed_.lobUnit = catalog.newUnitId();
      lob_.emplace(alloc_, out_, placed_.lobUnit);
    }
    if (!heap_) levels_.emplace(alloc_, out_, unit_, placed_.dataUnit);
    offRow_ = [this](std::span<const std::uint8_t> value) {
      ++report_.offRowValues;
      return lob_->maxValue(value);
    };
  }

  // Writes rows until the table's pages reach the budget.
  void run(std::uint64_t budgetPages) {
    report_.table = table_;
    std::uint64_t r = 0;
    for (; usedPages() < budgetPages; ++r) {
      benchRow(table_, seed_, r, values_);
      switch (table_) {
        case BenchTable::kHeap:
          heapRow(r);
          break;
        case BenchTable::kRowCompressed:
          placeLeaf(rowCompressed(), values_[0].i);
          break;
        case BenchTable::kPageCompressed:
          pageCompressedRow();
          break;
        default:
          placeLeaf(fixedVar(RecordKind::kPrimary), values_[0].i);
          break;
      }
    }
    report_.rowsWritten = r;
    report_.liveRows = r - report_.ghostRows;
    if (leaf_) writeData(*leaf_);
    if (forward_) writeData(*forward_);
    if (!fill_.empty()) writeCompressed(0);
    if (levels_) placed_.rootPage = levels_->finish();
    if (lob_) {
      lob_->finish();
      if (lob_->unit()) {
        placed_.lobFirstPage = lob_->firstPage();
        placed_.lobFirstIam = alloc_.firstIamOf(*lob_->unit());
        placed_.lobUsedPages = alloc_.usedPagesOf(*lob_->unit());
      }
    }
    placed_.firstIam = alloc_.firstIamOf(unit_);
    placed_.usedPages = alloc_.usedPagesOf(unit_);
    placed_.rowCount = report_.liveRows;
    placed_.lastIdentity = static_cast<std::int64_t>(r);
    report_.pages = usedPages();
  }

  const PlacedTable& placed() const { return placed_; }
  const BenchTableReport& report() const { return report_; }

 private:
  std::uint64_t usedPages() const {
    std::uint64_t n = alloc_.usedPagesOf(unit_);
    if (lob_ && lob_->unit()) n += alloc_.usedPagesOf(*lob_->unit());
    return n;
  }

  PageBuilder dataPage(std::uint32_t number) const {
    PageBuilder p(pagetype::kData, number);
    p.setAllocationUnit(placed_.dataUnit);
    p.header().minLen = static_cast<std::uint16_t>(4 + encoder_.fixedLength());
    p.setLsn(kLsnFile, 16, 1);
    return p;
  }

  void writeData(PageBuilder& p) {
    const std::uint32_t number = p.header().pageId.page;
    out_.write(number, p.build());
    std::uint8_t bits = pfs::fullnessOf(p.roomForRecord());
    if (p.header().ghostRecordCount != 0) bits |= pfs::kGhostRecords;
    alloc_.finished(number, bits);
  }

  // A new page of the leaf chain: allocated, named to the index levels and
  // the previous leaf, which can then be written.
  std::uint32_t nextLeaf(std::int64_t firstKey) {
    const std::uint32_t number = alloc_.allocate(unit_);
    if (placed_.firstPage == 0) placed_.firstPage = number;
    levels_->addLeaf(keyOf(firstKey), number);
    return number;
  }

  void placeLeaf(const std::vector<std::uint8_t>& record, std::int64_t id) {
    if (!leaf_ || leaf_->roomForRecord() < record.size()) {
      const std::uint32_t number = nextLeaf(id);
      PageBuilder p = dataPage(number);
      if (leaf_) {
        leaf_->setNext(number);
        p.setPrev(leaf_->header().pageId.page);
        writeData(*leaf_);
      }
      leaf_ = std::move(p);
    }
    leaf_->addRecord(record);
  }

  const std::vector<std::uint8_t>& fixedVar(RecordKind kind, std::span<const std::uint8_t> back = {}) {
    encoder_.encode(values_, kind, offRow_, back, record_);
    return record_;
  }

  const std::vector<std::uint8_t>& rowCompressed() {
    cd_.begin();
    for (std::size_t c = 0; c < values_.size(); ++c) {
      if (values_[c].null) {
        cd_.null();
        continue;
      }
      value_.clear();
      appendCompressedValue(schema_.columns[c], values_[c], value_);
      cd_.value(value_);
    }
    cd_.finish(record_);
    return record_;
  }

  void pageCompressedRow() {
    CompressedPageFill::Row& row = cdRow_;
    row.bytes.clear();
    row.start.clear();
    row.null.assign(values_.size(), false);
    for (std::size_t c = 0; c < values_.size(); ++c) {
      row.start.push_back(row.bytes.size());
      row.null[c] = values_[c].null;
      if (!values_[c].null) appendCompressedValue(schema_.columns[c], values_[c], row.bytes);
    }
    row.start.push_back(row.bytes.size());
    if (fill_.empty()) fillNumber_ = nextLeaf(values_[0].i);
    if (fill_.add(row)) return;
    const std::uint32_t number = nextLeaf(values_[0].i);
    writeCompressed(number);
    fill_.clear();
    prevFill_ = fillNumber_;
    fillNumber_ = number;
    fill_.add(row);
  }

  void writeCompressed(std::uint32_t next) {
    CompressedPageBuilder p = fill_.build(fillNumber_);
    p.page().setAllocationUnit(placed_.dataUnit);
    p.page().header().minLen = static_cast<std::uint16_t>(4 + encoder_.fixedLength());
    p.page().setLsn(kLsnFile, 16, 1);
    if (prevFill_ != 0) p.page().setPrev(prevFill_);
    if (next != 0) p.page().setNext(next);
    const std::size_t room = p.page().roomForRecord();
    out_.write(fillNumber_, p.build());
    alloc_.finished(fillNumber_, pfs::fullnessOf(room));
  }

  void newHeapPage(std::optional<PageBuilder>& page) {
    if (page) writeData(*page);
    page = dataPage(alloc_.allocate(unit_));
    if (placed_.firstPage == 0) placed_.firstPage = page->header().pageId.page;
  }

  // Heap rows: ghosts stay on the page as deleted records; a forwarded row
  // leaves a stub on the page and moves, with a pointer back to the stub,
  // to a page of forwarded records.
  void heapRow(std::uint64_t r) {
    if (benchRowIsGhost(table_, seed_, r)) {
      const std::vector<std::uint8_t>& record = fixedVar(RecordKind::kGhostData);
      if (!leaf_ || leaf_->roomForRecord() < record.size()) newHeapPage(leaf_);
      leaf_->addRecord(record);
      ++leaf_->header().ghostRecordCount;
      ++report_.ghostRows;
      return;
    }
    if (!benchRowIsForwarded(table_, seed_, r)) {
      const std::vector<std::uint8_t>& record = fixedVar(RecordKind::kPrimary);
      if (!leaf_ || leaf_->roomForRecord() < record.size()) newHeapPage(leaf_);
      leaf_->addRecord(record);
      return;
    }
    if (!leaf_ || leaf_->roomForRecord() < kStubSize) newHeapPage(leaf_);
    const PageAddress stubPage = leaf_->header().pageId;
    const auto stubSlot = static_cast<std::uint16_t>(leaf_->slotCount());
    const std::vector<std::uint8_t> back = backPointer(stubPage, stubSlot);
    const std::vector<std::uint8_t>& record = fixedVar(RecordKind::kForwarded, back);
    if (!forward_ || forward_->roomForRecord() < record.size()) newHeapPage(forward_);
    const std::uint16_t slot = forward_->addRecord(record).value_or(0);
    leaf_->addRecord(forwardingStub(forward_->header().pageId, slot));
    ++report_.forwardedRows;
  }

  StreamAllocator& alloc_;
  PageStreamFile& out_;
  BenchTable table_;
  std::uint64_t seed_;
  const TableDescription& schema_;
  FixedVarEncoder encoder_;
  bool heap_;
  PlacedTable placed_;
  BenchTableReport report_;
  std::size_t unit_ = 0;
  std::optional<StreamLobWriter> lob_;
  std::optional<StreamIndexLevels> levels_;
  BenchOffRow offRow_;
  std::vector<BenchValue> values_;
  std::vector<std::uint8_t> record_;
  std::vector<std::uint8_t> value_;
  CdEncoder cd_;
  CompressedPageFill::Row cdRow_;
  std::optional<PageBuilder> leaf_;     // the page being filled
  std::optional<PageBuilder> forward_;  // Heap: the page of forwarded records
  CompressedPageFill fill_;
  std::uint32_t fillNumber_ = 0;
  std::uint32_t prevFill_ = 0;
};

}  // namespace

BenchReport writeBenchDatabase(const std::filesystem::path& file, const BenchOptions& options) {
  BenchReport report;
  PageStreamFile out;
  if (!out.open(file)) {
    report.error = out.error();
    return report;
  }
  StreamAllocator alloc(out);
  StreamCatalog catalog(options.databaseName, kDefaultCollation);

  const std::uint64_t target = std::max<std::uint64_t>(options.sizeMb, kMinBenchSizeMb) * (1024 * 1024 / kPageSize);
  const std::uint64_t tables = std::max<std::size_t>(1, options.tables.size());
  const std::uint64_t budget = target > kOverheadPages ? (target - kOverheadPages) / tables : 1;
  // The streams live until the catalog is written: it points at their schemas.
  std::vector<std::unique_ptr<TableStream>> streams;
  for (BenchTable t : options.tables) {
    streams.push_back(std::make_unique<TableStream>(alloc, out, catalog, t, options.seed));
    streams.back()->run(budget);
    catalog.addTable(streams.back()->placed());
    report.tables.push_back(streams.back()->report());
  }
  const std::uint32_t firstAllocUnitPage = catalog.write(alloc, out);
  alloc.finish();
  report.pageCount = alloc.pageCount();

  FileHeaderInfo header;
  header.sizePages = report.pageCount;
  header.logicalName = options.databaseName;
  for (std::size_t i = 0; i < header.bindingId.size(); ++i)
    header.bindingId[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
  const PageBuilder headerPage = FileHeaderPageBuilder::page(header);
  out.write(0, headerPage.build());
  BootInfo boot;
  boot.version = StreamCatalog::kVersion;
  boot.createVersion = StreamCatalog::kVersion;
  boot.name = options.databaseName;
  boot.collationId = kDefaultCollation;
  boot.firstAllocUnitPage = {firstAllocUnitPage, 1};
  out.write(kBootPage, BootPageBuilder::page(boot, kBootPage).build());

  report.ok = out.finish(report.pageCount);
  if (!report.ok) report.error = out.error();
  return report;
}

}  // namespace synth
