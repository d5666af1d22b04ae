#include "engine/LobStructureBase.h"

LobStructureBase::~LobStructureBase() = default;

std::vector<LobLink> readLobLinks(ByteView s, std::size_t start, std::size_t entrySize, std::size_t sizeBytes,
                                  std::size_t count) {
  std::vector<LobLink> links;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = start + k * entrySize;
    if (!s.contains(at, entrySize)) break;
    LobLink link;
    link.size = static_cast<std::int64_t>(s.uintN(at, sizeBytes).value_or(0));
    link.page.pageNumber = static_cast<std::int32_t>(s.u32Or(at + sizeBytes));
    link.page.fileId = static_cast<std::int16_t>(s.u16Or(at + sizeBytes + 4));
    link.slot = s.u16Or(at + sizeBytes + 6);
    links.push_back(link);
  }
  return links;
}
