#include "engine/LobSData.h"

std::optional<LobSData> LobSData::parse(std::uint64_t blobId, ByteView structure, std::int32_t dataLength) {
  if (dataLength < 1 || dataLength > kMaxLength) return std::nullopt;
  auto data = structure.sub(kDataAt, std::size_t(dataLength));
  if (!data) return std::nullopt;
  LobSData node(blobId);
  node.data = *data;
  return node;
}
