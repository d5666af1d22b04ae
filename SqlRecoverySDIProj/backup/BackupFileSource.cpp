#include "backup/BackupFileSource.h"

#include <algorithm>
#include <cstring>

#include "engine/PageGeometry.h"

BackupFileSource::BackupFileSource(std::shared_ptr<const BackupPageIndex> index,
                                   std::shared_ptr<const std::vector<std::shared_ptr<ByteSource>>> streams,
                                   std::int16_t fileId)
    : index_(std::move(index)), streams_(std::move(streams)), fileId_(fileId) {
  size_ = static_cast<std::uint64_t>(index_->pageCount(fileId_)) * page::kSize;
}

std::size_t BackupFileSource::readAt(std::uint64_t offset, std::uint8_t* dest, std::size_t length) const {
  if (offset >= size_) return 0;
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
  std::size_t done = 0;
  while (done < length) {
    const std::uint64_t at = offset + done;
    const auto pageId = static_cast<std::int32_t>(at / page::kSize);
    const std::uint64_t within = at % page::kSize;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(page::kSize - within, length - done));
    std::size_t got = 0;
    if (auto place = index_->find(fileId_, pageId); place && place->source < streams_->size())
      got = (*streams_)[place->source]->readAt(place->offset + within, dest + done, n);
    // A page the backup lacks, or the part of one cut off, reads as zeros.
    if (got < n) std::memset(dest + done + got, 0, n - got);
    done += n;
  }
  return done;
}
