#include "testing/StreamIndexLevels.h"

#include "testing/PfsPageBuilder.h"
#include "testing/RecordBuilder.h"

namespace synth {

namespace {
constexpr std::uint32_t kLsnFile = 40;
}  // namespace

StreamIndexLevels::StreamIndexLevels(StreamAllocator& alloc, PageStreamFile& out, std::size_t unit,
                                     std::uint64_t allocUnitId)
    : alloc_(alloc), out_(out), unit_(unit), auid_(allocUnitId) {}

void StreamIndexLevels::addLeaf(std::span<const std::uint8_t> key, std::uint32_t page) { pageStarted(0, key, page); }

void StreamIndexLevels::pageStarted(std::size_t n, std::span<const std::uint8_t> key, std::uint32_t page) {
  if (levels_.size() <= n) levels_.emplace_back();
  Level& level = levels_[n];
  ++level.pages;
  if (level.pages == 1) {
    level.firstKey.assign(key.begin(), key.end());
    level.firstPage = page;
    return;
  }
  // A second page: the level needs one above it, which starts with the
  // first page's entry.
  if (level.pages == 2) {
    const std::vector<std::uint8_t> firstKey = level.firstKey;
    insert(n + 1, firstKey, level.firstPage);
  }
  insert(n + 1, key, page);
}

void StreamIndexLevels::insert(std::size_t n, std::span<const std::uint8_t> key, std::uint32_t child) {
  if (levels_.size() <= n) levels_.emplace_back();
  std::vector<std::uint8_t> r{static_cast<std::uint8_t>(static_cast<std::uint8_t>(RecordKind::kIndex) << 1)};
  putBytes(r, key);
  putAddress(r, {child, 1});
  if (levels_[n].open && levels_[n].open->addRecord(r)) return;
  const std::uint32_t number = alloc_.allocate(unit_);
  if (levels_[n].open) {
    levels_[n].open->setNext(number);
    write(*levels_[n].open);
  }
  PageBuilder p(pagetype::kIndex, number);
  p.setAllocationUnit(auid_);
  p.header().level = static_cast<std::uint8_t>(n);
  p.header().minLen = static_cast<std::uint16_t>(r.size());
  p.setLsn(kLsnFile, 16, 1);
  if (levels_[n].open) p.setPrev(levels_[n].open->header().pageId.page);
  p.addRecord(r);
  levels_[n].open = std::move(p);
  pageStarted(n, key, number);
}

void StreamIndexLevels::write(PageBuilder& page) {
  out_.write(page.header().pageId.page, page.build());
  alloc_.finished(page.header().pageId.page, pfs::fullnessOf(page.roomForRecord()));
}

std::uint32_t StreamIndexLevels::finish() {
  for (Level& level : levels_)
    if (level.open) {
      write(*level.open);
      level.open.reset();
    }
  return levels_.empty() ? 0 : levels_.back().firstPage;
}

}  // namespace synth
