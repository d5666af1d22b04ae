#include "engine/SuspectPage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/CRecord.h"
#include "engine/PageGeometry.h"
#include "engine/RecordPage.h"

namespace {

// A forwarding stub is its status byte and the 8-byte address of its row;
// the record the load keeps for it is the target's, whose length says
// nothing about the bytes at the stub.
constexpr std::int64_t kForwardingStubLength = 9;

struct Extent {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::size_t slot = 0;
};

// The bytes a listed record occupies, as far as its parse tells: at least
// its first byte, so that two slots at one offset always overlap.
std::int64_t lengthOf(const CRecord* record) {
  if (record == nullptr) return 1;
  if (record->recordType == RecordType::ForwardingStub)
    return record->isCdFormat ? std::int64_t{1} : kForwardingStubLength;
  return std::max<std::int64_t>(record->recordLength, 1);
}

}  // namespace

std::string suspectPageReason(PageProtection protection, const RecordPage& page, std::size_t listedSlots) {
  if (protection == PageProtection::ChecksumMismatch) return "checksum does not match its bytes";
  if (protection == PageProtection::TornMismatch) return "torn-page bits disagree between sectors";

  const std::size_t slots = std::min(listedSlots, page.slotOffsets.size());
  if (slots == 0) return {};
  // Records lie between the header and the free space; the slot array
  // grows down from the end of the page. A free-space offset outside that
  // range cannot be the server's.
  const std::int64_t slotArrayStart = page::kSize - 2 * static_cast<std::int64_t>(slots);
  const std::int64_t areaEnd = page.header.freeData;
  if (areaEnd < page::kHeaderSize || areaEnd > slotArrayStart)
    return "free-space offset " + std::to_string(areaEnd) + " lies outside its record area";

  std::vector<Extent> extents;
  extents.reserve(slots);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const std::int64_t offset = page.slotOffsets[slot];
    if (offset == 0) continue;  // an emptied slot
    if (offset < page::kHeaderSize || offset >= areaEnd)
      return "slot " + std::to_string(slot) + " points outside its record area";
    const std::int64_t end = offset + lengthOf(page.record(slot));
    if (end > areaEnd) return "record of slot " + std::to_string(slot) + " runs past its record area";
    extents.push_back({offset, end, slot});
  }
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < extents.size(); ++i)
    if (extents[i].begin < extents[i - 1].end)
      return "records of slots " + std::to_string(std::min(extents[i - 1].slot, extents[i].slot)) + " and " +
             std::to_string(std::max(extents[i - 1].slot, extents[i].slot)) + " overlap";
  return {};
}
