#include "engine/ExtentRange.h"

std::vector<PageRef> extentPages(ExtentRange& range) {
  std::vector<PageRef> pages;
  std::int64_t first = range.firstPage.pageNumber, last = range.lastPage.pageNumber;
  // An extent has eight pages; anything longer is a damaged range.
  if (last < first || last - first >= 8) {
    range.pageCount = 0;
    return pages;
  }
  pages.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t p = first; p <= last; ++p)
    pages.push_back(PageRef{range.firstPage.fileId, static_cast<std::int32_t>(p), 0, 0});
  range.pageCount = static_cast<std::int32_t>(pages.size());
  return pages;
}
