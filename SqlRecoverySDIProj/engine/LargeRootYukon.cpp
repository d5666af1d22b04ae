#include "engine/LargeRootYukon.h"

std::optional<LargeRootYukon> LargeRootYukon::parse(std::uint64_t blobId, ByteView structure) {
  const auto current = structure.u16(12);
  if (!current) return std::nullopt;
  LargeRootYukon node(blobId);
  node.maxLinks = structure.u16Or(10);
  node.currentLinks = *current;
  node.level = structure.u16Or(14);
  if (structure.size() > kMinimumWithLinks)
    node.links = readLobLinks(structure, kLinksAt, kLinkSize, 4, node.currentLinks);
  return node;
}
