#pragma once
// The root of a large value written since SQL Server 2005 (node types 4, 5
// and 6 are read alike): maximum links, current links and level at
// structure offsets 10, 12 and 14, then 12-byte links from offset 20
// (4-byte cumulative size, page, file id, slot).

#include <optional>
#include <vector>

#include "engine/LobStructureBase.h"

class LargeRootYukon : public LobStructureBase {
 public:
  static constexpr std::size_t kLinksAt = 20;
  static constexpr std::size_t kLinkSize = 12;
  // A record this short (head and counts only) has no links.
  static constexpr std::size_t kMinimumWithLinks = 16;

  static std::optional<LargeRootYukon> parse(std::uint64_t blobId, ByteView structure);

  std::uint16_t maxLinks = 0;
  std::uint16_t currentLinks = 0;
  std::uint16_t level = 0;
  std::vector<LobLink> links;

 private:
  explicit LargeRootYukon(std::uint64_t id) : LobStructureBase(id, lobnode::kLargeRootYukon) {}
};
