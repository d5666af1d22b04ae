#pragma once
// The extent bitmap of an allocation map page: slot 1's fixed data holds one
// bit per extent of a 511232-page interval, least significant bit first.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/CPage.h"

class ExtentAllocationMap : public CPage {
 public:
  static constexpr std::int32_t kExtentsPerInterval = 63904;
  static constexpr std::int32_t kPagesPerInterval = 511232;

  explicit ExtentAllocationMap(std::vector<std::uint8_t> buffer);

  // Whether extent i of the interval is allocated (false beyond the bitmap).
  bool extentAllocated(std::int32_t i) const {
    return i >= 0 && i < extentFlagCount && ((extentBits[static_cast<std::size_t>(i) / 8] >> (i % 8)) & 1u) != 0;
  }
  // The bitmap as stored, one bit per extent, least significant bit first
  // (kept packed: IAM pages are read by the thousand, and unpacking every
  // interval's 63904 extents cost more than reading the pages).
  std::vector<std::uint8_t> extentBits;
  // How many extents the bitmap describes.
  std::int32_t extentFlagCount = 0;

 protected:
  // The fixed data of the record in slot n: the bytes after its 4-byte
  // header up to the offset its header names. Empty when it is not there.
  ByteView recordFixedData(std::size_t slot) const;
};
