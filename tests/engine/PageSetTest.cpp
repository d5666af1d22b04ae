#include <gtest/gtest.h>

#include "engine/PageSet.h"

namespace {

PageSet twoFiles() {
  // File 1 has 130 pages (three words, the last one partly used), file 3 has 64.
  return PageSet([](std::int16_t fileId) -> std::int64_t { return fileId == 1 ? 130 : fileId == 3 ? 64 : 0; });
}

PageRef page(std::int16_t fileId, std::int32_t number) { return PageRef{fileId, number, 0, 0}; }

TEST(PageSetTest, EachPageIsAddedOnceAndFilesAreKeptApart) {
  PageSet set = twoFiles();
  const PageRef cases[] = {page(1, 0), page(1, 63), page(1, 64), page(1, 129), page(3, 63), page(3, 5)};
  for (const PageRef& p : cases) {
    EXPECT_FALSE(set.contains(p)) << p.fileId << ":" << p.pageNumber;
    EXPECT_TRUE(set.insert(p)) << p.fileId << ":" << p.pageNumber;
    EXPECT_FALSE(set.insert(p)) << p.fileId << ":" << p.pageNumber;
    EXPECT_TRUE(set.contains(p)) << p.fileId << ":" << p.pageNumber;
  }
  // Neighbours of the pages added and the same numbers in the other file
  // are not in the set; the page's type and index id do not matter.
  EXPECT_FALSE(set.contains(page(1, 62)));
  EXPECT_FALSE(set.contains(page(1, 65)));
  EXPECT_FALSE(set.contains(page(1, 5)));
  EXPECT_FALSE(set.contains(page(3, 0)));
  EXPECT_TRUE(set.contains(PageRef{1, 64, 1, 256}));
}

TEST(PageSetTest, PageNumbersOutsideTheirFileAreKeptToo) {
  PageSet set = twoFiles();
  // Past the end, negative, far out (a damaged link), and a file the
  // database does not have: each counts once, and none is taken for a page
  // inside a file.
  const PageRef cases[] = {page(1, 130), page(1, -1), page(1, 2147483647), page(3, 64), page(9, 7)};
  for (const PageRef& p : cases) {
    EXPECT_TRUE(set.insert(p)) << p.fileId << ":" << p.pageNumber;
    EXPECT_FALSE(set.insert(p)) << p.fileId << ":" << p.pageNumber;
    EXPECT_TRUE(set.contains(p)) << p.fileId << ":" << p.pageNumber;
  }
  EXPECT_FALSE(set.contains(page(1, 129)));
  EXPECT_FALSE(set.contains(page(3, 63)));
  EXPECT_FALSE(set.contains(page(9, 8)));
}

}  // namespace
