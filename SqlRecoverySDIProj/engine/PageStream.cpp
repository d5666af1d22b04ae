#include "engine/PageStream.h"

#include <algorithm>

#include "engine/PageGeometry.h"

namespace {

// Small files get a block no larger than what is left of them.
std::size_t blockPages(const ByteSource& source, std::uint64_t start, std::size_t pagesPerBlock) {
  std::uint64_t left = source.size() > start ? source.size() - start : 0;
  std::uint64_t needed = left / page::kSize + 1;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(needed, 1, std::max<std::size_t>(pagesPerBlock, 1)));
}

}  // namespace

PageStream::PageStream(const ByteSource& source, std::uint64_t startOffset, std::size_t pagesPerBlock)
    : source_(source), nextOffset_(startOffset), block_(blockPages(source, startOffset, pagesPerBlock) * page::kSize) {}

void PageStream::fill() {
  std::size_t got = 0;
  if (nextOffset_ < source_.size()) got = source_.readAt(nextOffset_, block_.data(), block_.size());
  std::fill(block_.begin() + static_cast<std::ptrdiff_t>(got), block_.end(), std::uint8_t{0});
  nextOffset_ += block_.size();
  pagesInBlock_ = block_.size() / page::kSize;
  nextPage_ = 0;
}

std::span<const std::uint8_t> PageStream::next() {
  if (nextPage_ >= pagesInBlock_) fill();
  std::span<const std::uint8_t> page(block_.data() + nextPage_ * page::kSize, page::kSize);
  ++nextPage_;
  return page;
}
