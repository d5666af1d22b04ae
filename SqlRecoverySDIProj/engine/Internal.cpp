#include "engine/Internal.h"

std::optional<Internal> Internal::parse(std::uint64_t blobId, ByteView structure) {
  const auto current = structure.u16(12);
  if (!current) return std::nullopt;
  Internal node(blobId);
  node.maxLinks = structure.u16Or(10);
  node.currentLinks = *current;
  node.level = structure.u16Or(14);
  node.links = readLobLinks(structure, kLinksAt, kLinkSize, 8, node.currentLinks);
  return node;
}
