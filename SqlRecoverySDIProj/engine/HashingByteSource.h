#pragma once
// A byte source that takes the SHA-256 of the file it reads as the sweep
// reads it front to back: each read that reaches past what was hashed so
// far adds the new bytes, so the file is read once for both. digest() reads
// and adds whatever no read reached (a file opened from a snapshot, a tail
// past the last page), so it always gives the hash of the whole file.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/Sha256.h"
#include "engine/ByteSource.h"

class HashingByteSource : public ByteSource {
 public:
  explicit HashingByteSource(std::unique_ptr<ByteSource> inner);

  std::uint64_t size() const override { return inner_->size(); }
  std::size_t readAt(std::uint64_t offset, std::uint8_t* dest, std::size_t length) const override;

  // The hash of the whole file (64 hexadecimal digits); empty when part of
  // it could not be read. Later reads add nothing.
  std::string digest() const;

 private:
  std::unique_ptr<ByteSource> inner_;
  mutable std::mutex lock_;
  mutable Sha256 hash_;
  mutable std::uint64_t hashed_ = 0;
  mutable bool finished_ = false;
  mutable std::string digest_;
};
