#include "engine/SmallRoot.h"

std::optional<SmallRoot> SmallRoot::parse(std::uint64_t blobId, ByteView structure) {
  const std::size_t length = structure.u16Or(kLengthAt);
  if (length == 0 || length > kMaxLength) return std::nullopt;
  auto data = structure.sub(kDataAt, length);
  if (!data) return std::nullopt;
  SmallRoot root(blobId);
  root.data = *data;
  return root;
}
