#pragma once
// A set of pages of a database's files, kept as one bit a page. The page
// walks remember every page they handed out or walked, and a table can span
// most of a multi-gigabyte file: a tree node per page would make the
// memory of an export grow with the largest table, while a bitmap costs one
// bit per page of the file (64 KB for 4 GB), whatever the table holds.
//
// A page number outside its file (a damaged link) still counts: such
// numbers go to a small ordered set, so a wild number allocates nothing
// large.

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "engine/PageRef.h"

class PageSet {
 public:
  // pageCount: the number of pages of a file (0 for a file not known).
  explicit PageSet(std::function<std::int64_t(std::int16_t fileId)> pageCount);

  // Adds a page; false when it was there already.
  bool insert(const PageRef& ref);
  bool contains(const PageRef& ref) const;

 private:
  struct FileBits {
    std::int16_t fileId = 0;
    std::int64_t pageCount = 0;
    std::vector<std::uint64_t> words;
  };
  FileBits& bitsOf(std::int16_t fileId);
  const FileBits* findBits(std::int16_t fileId) const;

  std::function<std::int64_t(std::int16_t)> pageCount_;
  // Few files per database: a short list searched in order.
  std::vector<FileBits> files_;
  std::set<std::pair<std::int16_t, std::int32_t>> outside_;
};
