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
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(page::kSize - within, length - done));
    const auto place = index_->find(fileId_, pageId);
    if (!place || place->source >= streams_->size()) {
      // A page the backup lacks reads as zeros, as an unallocated page of a
      // restored file would.
      std::memset(dest + done, 0, n);
      done += n;
      continue;
    }
    // Pages whose images follow one another in the same stream (most of a
    // full backup) are read in one go.
    std::int32_t next = pageId + 1;
    std::uint64_t nextImage = place->offset + page::kSize;
    while (done + n < length) {
      const auto follow = index_->find(fileId_, next);
      if (!follow || follow->source != place->source || follow->offset != nextImage) break;
      n += static_cast<std::size_t>(std::min<std::uint64_t>(page::kSize, length - done - n));
      ++next;
      nextImage += page::kSize;
    }
    const std::size_t got = (*streams_)[place->source]->readAt(place->offset + within, dest + done, n);
    // The part of an image cut off by the end of the stream reads as zeros.
    if (got < n) std::memset(dest + done + got, 0, n - got);
    done += n;
  }
  return done;
}
