#include "engine/RecordPage.h"

RecordPage::RecordPage(std::vector<std::uint8_t> bytes) : CPage(std::move(bytes)) { slotOffsets = slots.offsets; }

RecordPage::~RecordPage() = default;

bool RecordPage::passesPageChecks() const {
  if (!headerValid) return false;
  const CPage_Header& h = header;
  if (h.slotCount > 8192) return false;
  // Values a real page never holds read signed as negative: the page is junk.
  if (static_cast<std::int16_t>(h.ghostRecordCount) < 0) return false;
  if (static_cast<std::int16_t>(h.freeCount) < 0) return false;
  if (h.prevPage < 0 || h.prevPageFileId < 0) return false;
  if (h.nextPage < 0 || h.nextPageFileId < 0) return false;
  if (h.pageId < 0 || h.pageIdFileId < 0) return false;
  return true;
}

const CRecord* RecordPage::record(std::size_t slot) const {
  if (slot >= records.size()) return nullptr;
  return records[slot].get();
}
