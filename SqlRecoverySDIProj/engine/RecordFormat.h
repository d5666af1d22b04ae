#pragma once
// Names for the bytes of a record header, in both row formats.

#include <cstdint>

#include "engine/PageGeometry.h"

// Record type of a record, in the classic (FixedVar) numbering. CD records
// carry their own numbering (see cdrecord below) and are mapped onto these.
enum class RecordType : std::uint8_t {
  Primary = 0,
  Forwarded = 1,
  ForwardingStub = 2,
  Index = 3,
  BlobFragment = 4,
  GhostIndex = 5,
  GhostData = 6,
  GhostVersion = 7,
};

namespace fixedvar {
// Status byte A of a FixedVar record.
inline constexpr std::uint8_t kCdFormat = 0x01;  // set: the record is in the CD format
inline constexpr std::uint8_t kTypeMask = 0x0E;  // bits 1-3
inline constexpr std::uint8_t kNullBitmap = 0x10;
inline constexpr std::uint8_t kVarColumns = 0x20;
inline constexpr std::uint8_t kVersionInfo = 0x40;
// Entries of the variable-column offset array: top bit = complex column.
inline constexpr std::uint16_t kComplexBit = 0x8000;
// Size of a forwarding stub: status, page (4), file (2), slot (2).
inline constexpr int kStubSize = 9;
// Kind of a complex column that holds a sparse vector.
inline constexpr std::uint8_t kSparseVectorKind = 5;
}  // namespace fixedvar

namespace cdrecord {
// Header byte of a CD record: its own layout, not FixedVar's status byte A.
inline constexpr std::uint8_t kCdFormat = 0x01;
inline constexpr std::uint8_t kVersionInfo = 0x02;  // 14-byte versioning tag at the end
inline constexpr std::uint8_t kTypeMask = 0x1C;     // bits 2-4
inline constexpr std::uint8_t kLongData = 0x20;     // long-data region present
inline constexpr int kVersionTagSize = 14;
// CD record types (header bits 2-4).
inline constexpr std::uint8_t kPrimary = 0;
inline constexpr std::uint8_t kGhostEmpty = 1;
inline constexpr std::uint8_t kForwarding = 2;
inline constexpr std::uint8_t kGhostData = 3;
inline constexpr std::uint8_t kForwarded = 4;
inline constexpr std::uint8_t kGhostForwarded = 5;
inline constexpr std::uint8_t kIndex = 6;
inline constexpr std::uint8_t kGhostIndex = 7;
// Columns per cluster of the short- and long-data cluster arrays.
inline constexpr int kClusterColumns = 30;
// Column count in two bytes: the first has this bit set.
inline constexpr std::uint8_t kWideCount = 0x80;
}  // namespace cdrecord

// ColumnDescriptorCode: one 4-bit code per column of a CD record.
namespace cdcode {
inline constexpr std::uint8_t kNull = 0;
inline constexpr std::uint8_t kEmpty = 1;   // zero / empty, or the whole anchor value
inline constexpr std::uint8_t kShort1 = 2;  // 2..9: 1..8 bytes of short data
inline constexpr std::uint8_t kShort8 = 9;
inline constexpr std::uint8_t kLong = 10;
inline constexpr std::uint8_t kBitOne = 11;      // a bit column whose value is 1; no bytes
inline constexpr std::uint8_t kDictionary = 12;  // one short byte: a page-dictionary symbol

// Bytes a code takes in the short-data region.
constexpr int shortBytes(std::uint8_t code) {
  if (code >= kShort1 && code <= kShort8) return code - 1;
  if (code == kDictionary) return 1;
  return 0;
}
}  // namespace cdcode

// Limits of the record parser.
namespace recordlimits {
inline constexpr int kPageSize = static_cast<int>(page::kSize);
inline constexpr int kMaxRowSize = 8060;
inline constexpr int kFirstRecordOffset = 96;
inline constexpr int kMaxFixedVarColumns = 1024;  // exclusive
inline constexpr int kMaxCdColumns = 1024;        // inclusive
inline constexpr int kMaxPageType = 17;
}  // namespace recordlimits
