#include "engine/PageSet.h"

PageSet::PageSet(std::function<std::int64_t(std::int16_t fileId)> pageCount) : pageCount_(std::move(pageCount)) {}

PageSet::FileBits& PageSet::bitsOf(std::int16_t fileId) {
  for (FileBits& f : files_)
    if (f.fileId == fileId) return f;
  FileBits f;
  f.fileId = fileId;
  f.pageCount = pageCount_ ? pageCount_(fileId) : 0;
  if (f.pageCount < 0) f.pageCount = 0;
  f.words.assign(static_cast<std::size_t>((f.pageCount + 63) / 64), 0);
  files_.push_back(std::move(f));
  return files_.back();
}

const PageSet::FileBits* PageSet::findBits(std::int16_t fileId) const {
  for (const FileBits& f : files_)
    if (f.fileId == fileId) return &f;
  return nullptr;
}

bool PageSet::insert(const PageRef& ref) {
  FileBits& f = bitsOf(ref.fileId);
  if (ref.pageNumber < 0 || ref.pageNumber >= f.pageCount) return outside_.insert({ref.fileId, ref.pageNumber}).second;
  const auto n = static_cast<std::uint64_t>(ref.pageNumber);
  std::uint64_t& word = f.words[n / 64];
  const std::uint64_t bit = std::uint64_t{1} << (n % 64);
  if ((word & bit) != 0) return false;
  word |= bit;
  return true;
}

bool PageSet::contains(const PageRef& ref) const {
  const FileBits* f = findBits(ref.fileId);
  if (f == nullptr || ref.pageNumber < 0 || ref.pageNumber >= f->pageCount)
    return outside_.count({ref.fileId, ref.pageNumber}) != 0;
  const auto n = static_cast<std::uint64_t>(ref.pageNumber);
  return (f->words[n / 64] >> (n % 64) & 1) != 0;
}
