#pragma once
// One data file of a backed-up database, as the engine reads data files:
// page p at offset p * 8192. Each page comes from wherever the page index
// placed its image; a page the backup does not hold reads as zeros, as an
// unallocated page of a restored file would.

#include <memory>
#include <vector>

#include "backup/BackupPageIndex.h"
#include "engine/ByteSource.h"

class BackupFileSource : public ByteSource {
 public:
  BackupFileSource(std::shared_ptr<const BackupPageIndex> index,
                   std::shared_ptr<const std::vector<std::shared_ptr<ByteSource>>> streams, std::int16_t fileId);

  std::uint64_t size() const override { return size_; }
  std::size_t readAt(std::uint64_t offset, std::uint8_t* dest, std::size_t length) const override;

 private:
  std::shared_ptr<const BackupPageIndex> index_;
  std::shared_ptr<const std::vector<std::shared_ptr<ByteSource>>> streams_;
  std::int16_t fileId_;
  std::uint64_t size_ = 0;
};
