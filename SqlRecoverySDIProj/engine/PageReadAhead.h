#pragma once
// Pages of a data file read ahead in blocks, for one reader that goes
// through pages mostly in ascending order (a page chain, an extent list):
// one read per block instead of one per page. Each reader keeps its own
// (DatabaseFile::readRawPage with it).

#include <cstdint>
#include <vector>

struct PageReadAhead {
  static constexpr std::int32_t kBlockPages = 32;
  std::vector<std::uint8_t> bytes;
  std::int32_t first = -1;  // the block's first page
  std::int32_t pages = 0;   // pages in the block
  std::int32_t last = -2;   // the page read before, to tell a run of pages
};
