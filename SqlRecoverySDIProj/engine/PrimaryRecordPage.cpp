#include "engine/PrimaryRecordPage.h"

#include "engine/CPrimaryRecord.h"
#include "engine/CdExpander.h"
#include "engine/DamageReport.h"
#include "engine/DeletedRecordSearch.h"
#include "engine/PageGeometry.h"

namespace {

// Slot offsets outside this range cannot hold a record.
constexpr int kLowestOffset = 96;
constexpr int kHighestOffset = static_cast<int>(page::kSize);
// A stub's target slot must leave room for a record after the header.
constexpr int kHighestTargetOffset = 8096;

}  // namespace

PrimaryRecordPage::PrimaryRecordPage(std::vector<std::uint8_t> bytes) : RecordPage(std::move(bytes)) {}

PrimaryRecordPage::~PrimaryRecordPage() = default;

std::unique_ptr<CRecord> PrimaryRecordPage::buildRecord(std::uint16_t offset, const RecordReadOptions& options) const {
  if (offset < kLowestOffset || offset > kHighestOffset) return nullptr;
  auto record = CPrimaryRecord::parse(view(), offset, kHighestOffset - offset, header, options, this);
  if (record->isCdFormat && !record->isBad && !options.legacyLayout) {
    expandCdRecord(*record, compression.present ? &compression : nullptr, options);
  }
  return record;
}

void PrimaryRecordPage::report(const RecordReadOptions& options, DamageKind kind, int slot, int offset,
                               const std::string& detail) const {
  if (options.damage == nullptr) return;
  DamageEntry e;
  e.kind = kind;
  e.fileId = header.pageIdFileId;
  e.page = header.pageId;
  e.slot = slot;
  e.byteOffset = offset;
  e.detail = detail;
  options.damage->report(e);
}

void PrimaryRecordPage::load(const RecordReadOptions& options) {
  records.clear();
  scannedRecords.clear();
  if (!headerValid || slotOffsets.empty()) return;
  if (!passesPageChecks()) {
    report(options, DamageKind::HeaderOutOfRange, -1, -1, "page header holds values no page can hold");
    return;
  }
  compression = PageCompressionInfo::read(view(), header, options, this);

  // Records past the slots the array listed were found by the search.
  const std::size_t listedSlots = slotOffsets.size();
  if (options.showDeletedRecords && options.deepScanDeletedRecords) {
    foundOffsets = searchDeletedRecords(*this, options);
    if (foundOffsets.size() >= slotOffsets.size()) {
      slotOffsets = foundOffsets;
      header.slotCount = static_cast<std::uint16_t>(slotOffsets.size());
    }
  }

  const bool indexAboveLeaf = header.type == page::kTypeIndex && header.level != 0;
  const bool allGhosts = header.ghostRecordCount >= slotOffsets.size() && !options.showDeletedRecords;
  records.reserve(slotOffsets.size());
  for (std::uint16_t offset : slotOffsets) {
    if (options.stopped()) break;
    const int slot = static_cast<int>(records.size());
    if (indexAboveLeaf || allGhosts || offset == 0) {
      records.push_back(nullptr);
      continue;
    }
    if (offset < kLowestOffset || offset > kHighestOffset) {
      report(options, DamageKind::SlotOutsidePage, slot, offset, "slot offset outside the record area");
      records.push_back(nullptr);
      continue;
    }
    auto record = buildRecord(offset, options);
    if (record && record->stubTargetUnreadable) {
      report(options, DamageKind::ForwardingTargetUnreadable, slot, offset,
             "forwarding stub whose target cannot be read");
    } else if (record && !record->typeNotTaken &&
               (record->isBad || (!record->isCdFormat && record->recordLength == 0))) {
      // A record whose counts do not fit its bytes parses to nothing (or,
      // with a variable-column count above its column count, to no length).
      // The parser names the field it could not read where it gave up.
      const std::string detail = record->badReason != nullptr
                                     ? std::string("record unreadable at its ") + record->badReason
                                     : std::string("record too short or with counts that do not fit");
      report(options, DamageKind::RecordMalformed, slot, offset, detail);
    }
    if (record && std::size_t(slot) >= listedSlots) record->foundByDeepScan = true;
    records.push_back(std::move(record));
  }
}

void PrimaryRecordPage::loadSingleSlot(int slot, const RecordReadOptions& options) {
  records.clear();
  scannedRecords.clear();
  if (!headerValid || slot < 0 || std::size_t(slot) >= slotOffsets.size() || !passesPageChecks()) return;
  compression = PageCompressionInfo::read(view(), header, options, this);
  records.resize(std::size_t(slot) + 1);
  const std::uint16_t offset = slotOffsets[std::size_t(slot)];
  if (offset == 0 || offset > kHighestTargetOffset) return;
  records[std::size_t(slot)] = buildRecord(offset, options);
}
