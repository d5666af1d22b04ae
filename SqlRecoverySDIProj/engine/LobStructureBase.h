#pragma once
// The common head of every LOB node (blob id and node type) and the link a
// node uses to name another record.

#include <cstdint>
#include <vector>

#include "common/ByteView.h"
#include "engine/PageRef.h"

// Node types of a LOB structure.
namespace lobnode {
inline constexpr std::uint16_t kSmallRoot = 0;
inline constexpr std::uint16_t kLargeRoot = 1;  // the oldest format: not read
inline constexpr std::uint16_t kInternal = 2;
inline constexpr std::uint16_t kData = 3;
inline constexpr std::uint16_t kLargeRootShiloh = 4;
inline constexpr std::uint16_t kLargeRootYukon = 5;
inline constexpr std::uint16_t kSuperLargeRoot = 6;
}  // namespace lobnode

// One record named by a link: its page and slot, and the link's size field
// (a cumulative offset or a length, depending on the node).
struct LobLink {
  PageRef page;
  std::uint16_t slot = 0;
  std::int64_t size = 0;
};

class LobStructureBase {
 public:
  LobStructureBase(std::uint64_t id, std::uint16_t type) : blobId(id), nodeType(type) {}
  virtual ~LobStructureBase();

  std::uint64_t blobId = 0;
  std::uint16_t nodeType = 0;
};

// Reads the links of a linking node: `count` entries of entrySize bytes from
// `start`, each with its size (sizeBytes wide) first and then page (4), file
// id (2) and slot (2). Reading stops at the first entry that does not lie
// inside the structure.
std::vector<LobLink> readLobLinks(ByteView structure, std::size_t start, std::size_t entrySize, std::size_t sizeBytes,
                                  std::size_t count);
