#include "engine/HashingByteSource.h"

#include <vector>

HashingByteSource::HashingByteSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {}

std::size_t HashingByteSource::readAt(std::uint64_t offset, std::uint8_t* dest, std::size_t length) const {
  const std::size_t got = inner_->readAt(offset, dest, length);
  std::lock_guard<std::mutex> guard(lock_);
  // Only a read that covers the next unhashed byte moves the hash on.
  if (!finished_ && offset <= hashed_ && offset + got > hashed_) {
    const std::size_t skip = static_cast<std::size_t>(hashed_ - offset);
    hash_.update(dest + skip, got - skip);
    hashed_ = offset + got;
  }
  return got;
}

std::string HashingByteSource::digest() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (finished_) return digest_;
  std::vector<std::uint8_t> block(std::size_t(1) << 20);
  const std::uint64_t total = inner_->size();
  bool whole = true;
  while (hashed_ < total) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), total - hashed_));
    const std::size_t got = inner_->readAt(hashed_, block.data(), want);
    if (got == 0) {
      whole = false;
      break;
    }
    hash_.update(block.data(), got);
    hashed_ += got;
  }
  finished_ = true;
  digest_ = whole ? hash_.hexDigest() : std::string();
  return digest_;
}
