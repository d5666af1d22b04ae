/*
 * Decodes the fixed headers of the tape format and checks them: a block or stream header is
 * accepted only when the XOR of its words matches the checksum word stored right after them. The
 * checked decoders test the checksum and then read the fields; the unchecked one reads the same
 * block fields without the test. Tags and packed dates become printable text here.
 */
#include "backup/TapeFormat.h"

#include <cstdio>

#include "common/ByteView.h"

namespace tape {

namespace {

constexpr std::array<Tag, 10> kKnownBlocks = {kTape, kSset,   kVolb,     kSfmb,    kEset,
                                              kEotm, kConfig, kPageData, kLogData, kConfigEnd};

Tag tagAt(std::span<const std::uint8_t> bytes) {
  return {static_cast<char>(bytes[0]), static_cast<char>(bytes[1]), static_cast<char>(bytes[2]),
          static_cast<char>(bytes[3])};
}

}  // namespace

bool isKnownBlock(const Tag& t) {
  for (const auto& k : kKnownBlocks)
    if (k == t) return true;
  return false;
}

std::uint16_t xorWords(std::span<const std::uint8_t> bytes, std::size_t words) {
  std::uint16_t x = 0;
  // Stops early on short input, so missing words add nothing to the XOR.
  for (std::size_t i = 0; i < words && 2 * i + 1 < bytes.size(); ++i)
    x ^= static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return x;
}

std::optional<BlockHeader> decodeBlockHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kBlockHeaderSize) return std::nullopt;
  ByteView v(bytes.data(), kBlockHeaderSize);
  // Words 0 to 24 cover bytes 0 to 49; their XOR must equal the word at 50, the header's last two
  // bytes.
  if (xorWords(bytes, 25) != v.u16Or(50)) return std::nullopt;
  return decodeBlockHeaderUnchecked(bytes);
}

std::optional<BlockHeader> decodeBlockHeaderUnchecked(std::span<const std::uint8_t> bytes) {
  // Without the checksum, a full 52 bytes are still required before any field is read.
  if (bytes.size() < kBlockHeaderSize) return std::nullopt;
  ByteView v(bytes.data(), kBlockHeaderSize);
  BlockHeader h;
  h.type = tagAt(bytes);
  h.attributes = v.u32Or(4);
  h.firstStreamOffset = v.u16Or(8);
  h.logicalAddress = v.u64(20).value_or(0);
  h.stringType = v.u8Or(48);
  return h;
}

std::optional<StreamHeader> decodeStreamHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kStreamHeaderSize) return std::nullopt;
  ByteView v(bytes.data(), kStreamHeaderSize);
  // Words 0 to 9 cover bytes 0 to 19; their XOR must equal the word at 20, the last two of the 22
  // bytes.
  if (xorWords(bytes, 10) != v.u16Or(20)) return std::nullopt;
  // An all-zero run passes the checksum; it is not a stream.
  if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0) return std::nullopt;
  StreamHeader h;
  h.id = tagAt(bytes);
  h.mediaAttributes = v.u16Or(6);
  h.length = v.u64(8).value_or(0);
  return h;
}

std::string tagText(const Tag& t) {
  std::string s;
  // Bytes outside printable ASCII become '?', so a damaged tag still prints as four characters.
  for (char c : t) s += (c >= 0x20 && c < 0x7f) ? c : '?';
  return s;
}

std::string packedDateText(std::span<const std::uint8_t> b) {
  if (b.size() < 5) return {};
  // The five bytes are 40 bits read from the top: year 14, month 4, day 5, hour 5, minute 6,
  // second 6.
  const unsigned year = (unsigned(b[0]) << 6) | (b[1] >> 2);
  const unsigned month = ((b[1] & 3u) << 2) | (b[2] >> 6);
  const unsigned day = (b[2] >> 1) & 0x1fu;
  const unsigned hour = ((b[2] & 1u) << 4) | (b[3] >> 4);
  const unsigned minute = ((b[3] & 0xfu) << 2) | (b[4] >> 6);
  const unsigned second = b[4] & 0x3fu;
  if (year < 1900 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", year, month, day, hour, minute, second);
  return text;
}

}  // namespace tape
