#pragma once
// One fragment of a large value: the bytes after the 10-byte head, as many
// as the record's data length.

#include <optional>

#include "engine/LobStructureBase.h"

class LobSData : public LobStructureBase {
 public:
  static constexpr std::size_t kDataAt = 10;
  static constexpr std::int32_t kMaxLength = 8192;

  // Nothing when the length is not 1..8192 or runs past the structure.
  static std::optional<LobSData> parse(std::uint64_t blobId, ByteView structure, std::int32_t dataLength);

  ByteView data;  // points into the structure it was parsed from

 private:
  explicit LobSData(std::uint64_t id) : LobStructureBase(id, lobnode::kData) {}
};
