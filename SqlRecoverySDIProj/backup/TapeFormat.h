#pragma once
// The fixed parts of the tape format a backup is written in: descriptor
// blocks (a 52-byte common header, then streams) and stream headers (22
// bytes). Both carry an XOR checksum of their words, which is how a reader
// tells a real header from bytes that merely look like one.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tape {

inline constexpr std::size_t kBlockHeaderSize = 52;
inline constexpr std::size_t kStreamHeaderSize = 22;
// Blocks start on 512-byte boundaries of the stream in every file we know;
// a reader that lost its place looks for the next block there.
inline constexpr std::uint64_t kBlockAlignment = 512;
// The data stream of a page-image block holds two bytes before its first page.
inline constexpr std::uint64_t kPageDataPrefix = 2;

// Media-format attribute bits of a stream header.
inline constexpr std::uint16_t kStreamVariableLength = 0x2;
inline constexpr std::uint16_t kStreamLastPiece = 0x4;

using Tag = std::array<char, 4>;

constexpr Tag tag(const char (&s)[5]) { return {s[0], s[1], s[2], s[3]}; }

inline constexpr Tag kTape = tag("TAPE");
inline constexpr Tag kSset = tag("SSET");
inline constexpr Tag kVolb = tag("VOLB");
inline constexpr Tag kSfmb = tag("SFMB");
inline constexpr Tag kEset = tag("ESET");
inline constexpr Tag kEotm = tag("EOTM");
inline constexpr Tag kConfig = tag("MSCI");     // the database's files and names
inline constexpr Tag kPageData = tag("MSDA");   // page images
inline constexpr Tag kLogData = tag("MSTL");    // log blocks
inline constexpr Tag kConfigEnd = tag("MSLS");  // the configuration again, at the end of a set
inline constexpr Tag kPadding = tag("SPAD");    // runs to the end of the logical block
inline constexpr Tag kPageStream = tag("MQDA");
inline constexpr Tag kConfigStream = tag("MQCI");
inline constexpr Tag kRaid = tag("RAID");

struct BlockHeader {
  Tag type{};
  std::uint32_t attributes = 0;
  std::uint16_t firstStreamOffset = 0;
  std::uint64_t logicalAddress = 0;
  std::uint8_t stringType = 0;  // 1 ANSI, 2 UTF-16
};

struct StreamHeader {
  Tag id{};
  std::uint16_t mediaAttributes = 0;
  std::uint64_t length = 0;
};

// Whether the tag names a descriptor block a backup can hold.
bool isKnownBlock(const Tag& t);

// A block header whose checksum holds, or nothing.
std::optional<BlockHeader> decodeBlockHeader(std::span<const std::uint8_t> bytes);
// The same fields read without the checksum test, for a reader that checks
// the block some other way (its streams' own checksums).
std::optional<BlockHeader> decodeBlockHeaderUnchecked(std::span<const std::uint8_t> bytes);
// A stream header whose checksum holds, or nothing.
std::optional<StreamHeader> decodeStreamHeader(std::span<const std::uint8_t> bytes);

// The XOR of the first `words` little-endian 16-bit words.
std::uint16_t xorWords(std::span<const std::uint8_t> bytes, std::size_t words);

std::string tagText(const Tag& t);

// A five-byte packed date and time of the tape format as ISO 8601 text
// ("" when a field is out of range).
std::string packedDateText(std::span<const std::uint8_t> five);

}  // namespace tape
