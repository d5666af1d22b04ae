#include "engine/DeletedRecordSearch.h"

#include <algorithm>

#include "engine/CPrimaryRecord.h"

namespace {

// The fixed-length offset the signatures have always named; the page's own
// minimum row length (its fixed part, header included) finds the rows of
// every other table.
constexpr std::uint16_t kClassicFixedOffset = 0x0084;
constexpr int kLastSearchOffset = 8189;
constexpr int kSearchEnd = 8190;

}  // namespace

bool isRecordSignature(ByteView page, std::size_t offset, std::uint16_t minLen) {
  const auto a = page.u8(offset);
  const auto b = page.u8(offset + 1);
  const auto fixedOffset = page.u16(offset + 2);
  if (!a || !b || !fixedOffset || *b != 0) return false;
  if (*a != 0x30 && *a != 0x3C && *a != 0x10 && *a != 0x1C) return false;
  return *fixedOffset == kClassicFixedOffset || (minLen >= 4 && *fixedOffset == minLen);
}

std::vector<std::uint16_t> searchDeletedRecords(RecordPage& page, const RecordReadOptions& options) {
  std::vector<std::uint16_t> found = page.slotOffsets;
  if (page.slotOffsets.empty() || !page.passesPageChecks()) return found;
  const ByteView bytes = page.view();
  const std::uint16_t minLen = page.header.minLen;
  auto isSlot = [&](int offset) {
    return std::find(page.slotOffsets.begin(), page.slotOffsets.end(), std::uint16_t(offset)) != page.slotOffsets.end();
  };
  auto alreadyFound = [&](int offset) {
    return std::find(found.begin(), found.end(), std::uint16_t(offset)) != found.end();
  };

  int offset = recordlimits::kFirstRecordOffset;
  int lastSignature = -1;
  // Every round moves forward (a record's positive length, or at least one
  // byte of search), so the page is walked once; the bound is a second guard.
  for (int rounds = 0; offset < kSearchEnd && rounds < 2 * recordlimits::kPageSize; ++rounds) {
    if (options.stopped()) break;
    auto record = std::make_unique<CPrimaryRecord>();
    const int length = CPrimaryRecord::parseForSearch(bytes, std::size_t(offset), page.header, options, *record);
    if (length > 0) {
      // Only records that measured out are kept; failed attempts are noise.
      page.scannedRecords.push_back(std::move(record));
      const int next = offset + length;
      if (!isSlot(offset) && !alreadyFound(offset)) found.push_back(std::uint16_t(offset));
      if (next > recordlimits::kPageSize - 1) break;
      if (isRecordSignature(bytes, std::size_t(next), minLen)) {
        offset = next;
        continue;
      }
    }
    if (offset == lastSignature) ++offset;
    while (offset <= kLastSearchOffset && !isRecordSignature(bytes, std::size_t(offset), minLen)) ++offset;
    if (offset > kLastSearchOffset) break;
    lastSignature = offset;
  }
  return found;
}
