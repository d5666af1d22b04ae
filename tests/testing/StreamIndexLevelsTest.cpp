#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "testing/StreamIndexLevels.h"
#include "testing/TestFiles.h"

using namespace synth;

namespace {

namespace fs = std::filesystem;

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// The file is large and sparse (the leaves are never written): pages are
// read one at a time.
std::vector<std::uint8_t> page(const fs::path& file, std::uint32_t n) {
  std::vector<std::uint8_t> p(kPageSize);
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(std::uint64_t(n) * kPageSize));
  in.read(reinterpret_cast<char*>(p.data()), kPageSize);
  return p;
}

// Child pages of an index page's records, in slot order: status, 4-byte
// key, child page.
std::vector<std::uint32_t> children(const std::vector<std::uint8_t>& p) {
  std::vector<std::uint32_t> out;
  for (std::uint16_t j = 0; j < u16(p, 22); ++j) out.push_back(u32(p, u16(p, kPageSize - 2 - 2 * j) + 5));
  return out;
}

struct Built {
  fs::path file;
  std::vector<std::uint32_t> leaves;
  std::uint32_t root = 0;
};

Built build(const fs::path& path, std::uint32_t leafCount) {
  Built b;
  PageStreamFile out;
  EXPECT_TRUE(out.open(path));
  StreamAllocator alloc(out);
  const std::uint64_t auid = allocUnitId(256, 0x60);
  const std::size_t unit = alloc.newUnit(auid);
  StreamIndexLevels levels(alloc, out, unit, auid);
  for (std::uint32_t i = 0; i < leafCount; ++i) {
    b.leaves.push_back(alloc.allocate(unit));
    std::vector<std::uint8_t> key;
    putU32(key, i * 10);
    levels.addLeaf(key, b.leaves.back());
  }
  b.root = levels.finish();
  alloc.finish();
  EXPECT_TRUE(out.finish(alloc.pageCount()));
  b.file = path;
  return b;
}

class StreamIndexLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testfiles::freshFolder(fs::path(VANTREL_TEST_WORK_DIR) / "stream-index", "levels");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path folder_;
};

TEST_F(StreamIndexLevelsTest, EachLevelChainsItsPagesAndNamesTheLevelBelowInOrder) {
  // Enough leaves for three levels (about 620 entries fit a page).
  const Built b = build(folder_ / "three.mdf", 400000);
  std::vector<std::uint8_t> root = page(b.file, b.root);
  ASSERT_EQ(root[1], pagetype::kIndex);
  ASSERT_EQ(root[3], 3) << "root level";
  EXPECT_EQ(u32(root, 8), 0u);
  EXPECT_EQ(u32(root, 16), 0u);
  // Walk each level from its leftmost page along the next links; the
  // children of one level, in order, are the pages of the level below.
  std::vector<std::uint32_t> level = {b.root};
  for (int n = 3; n >= 1; --n) {
    std::vector<std::uint32_t> below;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const std::vector<std::uint8_t> p = page(b.file, level[i]);
      ASSERT_EQ(p[1], pagetype::kIndex);
      ASSERT_EQ(p[3], n);
      EXPECT_EQ(u32(p, 8), prev);
      EXPECT_EQ(u32(p, 16), i + 1 < level.size() ? level[i + 1] : 0u);
      prev = level[i];
      for (std::uint32_t c : children(p)) below.push_back(c);
    }
    level = below;
  }
  EXPECT_EQ(level, b.leaves);
}

TEST_F(StreamIndexLevelsTest, OneLeafIsItsOwnRootAndNoneGivesNoRoot) {
  const Built one = build(folder_ / "one.mdf", 1);
  EXPECT_EQ(one.root, one.leaves[0]);
  const Built none = build(folder_ / "none.mdf", 0);
  EXPECT_EQ(none.root, 0u);
  const Built two = build(folder_ / "two.mdf", 2);
  const std::vector<std::uint8_t> root = page(two.file, two.root);
  EXPECT_EQ(root[3], 1);
  EXPECT_EQ(children(root), two.leaves);
}

}  // namespace
