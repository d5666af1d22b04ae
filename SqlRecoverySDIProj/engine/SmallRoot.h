#pragma once
// A LOB root that holds the whole (small) value itself: a 2-byte length at
// structure offset 10 and the data from offset 16.

#include <optional>

#include "engine/LobStructureBase.h"

class SmallRoot : public LobStructureBase {
 public:
  static constexpr std::size_t kLengthAt = 10;
  static constexpr std::size_t kDataAt = 16;
  static constexpr std::size_t kMaxLength = 8192;

  // Nothing when the length is 0, above 8192 or runs past the structure.
  static std::optional<SmallRoot> parse(std::uint64_t blobId, ByteView structure);

  ByteView data;  // points into the structure it was parsed from

 private:
  explicit SmallRoot(std::uint64_t id) : LobStructureBase(id, lobnode::kSmallRoot) {}
};
