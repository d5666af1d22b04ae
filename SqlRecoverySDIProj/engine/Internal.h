#pragma once
// An inner node of a LOB tree: maximum links, current links and level at
// structure offsets 10, 12 and 14, then 16-byte links from offset 16
// (8-byte cumulative offset, page, file id, slot).

#include <optional>
#include <vector>

#include "engine/LobStructureBase.h"

class Internal : public LobStructureBase {
 public:
  static constexpr std::size_t kLinksAt = 16;
  static constexpr std::size_t kLinkSize = 16;

  static std::optional<Internal> parse(std::uint64_t blobId, ByteView structure);

  std::uint16_t maxLinks = 0;
  std::uint16_t currentLinks = 0;
  std::uint16_t level = 0;
  std::vector<LobLink> links;  // those of the current links that fit the page

 private:
  explicit Internal(std::uint64_t id) : LobStructureBase(id, lobnode::kInternal) {}
};
