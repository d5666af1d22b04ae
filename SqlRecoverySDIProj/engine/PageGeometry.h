#pragma once
// Fixed geometry of data files and the page types and object ids the engine
// acts on.

#include <cstdint>

namespace page {

inline constexpr std::int64_t kSize = 8192;
inline constexpr std::int64_t kHeaderSize = 96;
inline constexpr std::int64_t kPagesPerExtent = 8;
// Raw page buffers carry one extra zero byte after the page, so that a text
// run that reaches the end of the page is still terminated.
inline constexpr std::size_t kRawBufferSize = 8193;

// Page type byte (header offset 1).
inline constexpr std::uint8_t kTypeData = 1;
inline constexpr std::uint8_t kTypeIndex = 2;
inline constexpr std::uint8_t kTypeTextMix = 3;
inline constexpr std::uint8_t kTypeTextTree = 4;
inline constexpr std::uint8_t kTypeIam = 10;
inline constexpr std::uint8_t kTypeBoot = 13;
inline constexpr std::uint8_t kTypeFileHeader = 15;

// The page types a server writes: data, index, text mix, text tree, sort,
// GAM, SGAM, IAM, PFS, boot, file header, differential and bulk-changed
// maps, and the few types of later versions.
constexpr bool isKnownType(int type) {
  constexpr std::uint32_t kKnown = 1u << 1 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 |
                                   1u << 11 | 1u << 13 | 1u << 15 | 1u << 16 | 1u << 17 | 1u << 18 | 1u << 19 |
                                   1u << 20;
  return type >= 0 && type < 32 && ((kKnown >> type) & 1u) != 0;
}

// flagBits: the page carries torn-page bits at header offset 60.
inline constexpr std::uint16_t kFlagTornBits = 0x0100;
// typeFlagBits: the page carries page-compression structures.
inline constexpr std::uint8_t kTypeFlagCompressed = 0x80;

// Slot arrays of this many entries or more are taken as damage.
inline constexpr std::uint16_t kSlotLimit = 4000;

// The file header page and the boot page of the primary file, before
// displacement correction.
inline constexpr std::int32_t kFileHeaderPage = 0;
inline constexpr std::int32_t kBootPage = 9;

}  // namespace page
