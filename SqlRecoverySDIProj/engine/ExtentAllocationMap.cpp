#include "engine/ExtentAllocationMap.h"

#include <algorithm>

ExtentAllocationMap::ExtentAllocationMap(std::vector<std::uint8_t> bytes) : CPage(std::move(bytes)) {
  if (slots.size() < 2) return;
  ByteView bitmap = recordFixedData(1);
  const std::size_t bytesKept = std::min<std::size_t>(bitmap.size(), kExtentsPerInterval / 8);
  extentBits.resize(bytesKept);
  for (std::size_t i = 0; i < bytesKept; ++i) extentBits[i] = bitmap.u8Or(i);
  extentFlagCount = static_cast<std::int32_t>(bytesKept * 8);
}

ByteView ExtentAllocationMap::recordFixedData(std::size_t slot) const {
  if (slot >= slots.size()) return {};
  ByteView page = view();
  std::size_t start = slots.offsets[slot];
  // Record header: two status bytes, then the offset of the end of the fixed
  // data (where the column count would follow) from the record start.
  auto end = page.u16(start + 2);
  if (!end || *end <= 4) return {};
  return page.sub(start + 4, *end - 4u).value_or(ByteView());
}
