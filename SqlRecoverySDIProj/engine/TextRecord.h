#pragma once
// One record of a text page: the header of a classic record followed by a
// LOB structure (blob id, node type, the node's own part). The record's
// fixed-length offset minus 4 is the structure's length.

#include <cstdint>
#include <vector>

#include "common/ByteView.h"
#include "engine/CRecord.h"

class TextRecord : public CRecord {
 public:
  // Node type of a record that holds nothing to read.
  static constexpr std::uint16_t kNoStructure = 8;
  static constexpr std::uint16_t kNoData = 9;
  // Blob id (8) and node type (2) open every structure.
  static constexpr std::size_t kStructureHead = 10;

  // Parses the record at offset of the page; it may use room bytes.
  TextRecord(ByteView pageBytes, std::size_t offset, int room);

  std::uint64_t blobId = 0;
  std::uint16_t nodeType = kNoStructure;
  // The LOB structure, from record byte 4; empty when the record has none.
  std::vector<std::uint8_t> lobStructure;
  // Bytes of the structure after its 10-byte head.
  std::int32_t dataLength = 0;

  ByteView structure() const { return ByteView(lobStructure); }
};
