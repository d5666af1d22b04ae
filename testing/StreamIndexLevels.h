#pragma once
// The non-leaf levels of a clustered index built while its leaf pages are
// still being written, the way a bulk load builds them: each level keeps
// one open page; a level that reaches a second page gets a level above it.
// Pages come from the index's own unit, so its IAM pages name them. The
// records are the FixedVar non-leaf records DatabaseBuilder writes (status
// 0x06, key, child page address).

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "testing/PageBuilder.h"
#include "testing/PageStreamFile.h"
#include "testing/StreamAllocator.h"

namespace synth {

class StreamIndexLevels {
 public:
  StreamIndexLevels(StreamAllocator& alloc, PageStreamFile& out, std::size_t unit, std::uint64_t allocUnitId);

  // The next leaf page (in key order) and its first key.
  void addLeaf(std::span<const std::uint8_t> key, std::uint32_t page);
  // Writes the open pages; returns the root: the one page of the top level,
  // the only leaf when there is one, 0 when there is none.
  std::uint32_t finish();

 private:
  struct Level {
    std::uint64_t pages = 0;  // pages started at this level
    std::vector<std::uint8_t> firstKey;
    std::uint32_t firstPage = 0;
    std::optional<PageBuilder> open;  // level >= 1 only
  };
  // A page of level n started with this key.
  void pageStarted(std::size_t n, std::span<const std::uint8_t> key, std::uint32_t page);
  // An entry into the open page of level n >= 1.
  void insert(std::size_t n, std::span<const std::uint8_t> key, std::uint32_t child);
  void write(PageBuilder& page);

  StreamAllocator& alloc_;
  PageStreamFile& out_;
  std::size_t unit_;
  std::uint64_t auid_;
  std::deque<Level> levels_;  // [0] the leaves; references stay valid as levels are added
};

}  // namespace synth
