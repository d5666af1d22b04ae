#include "testing/StreamAllocator.h"

namespace synth {

namespace {

constexpr std::uint32_t kExtentPages = 8;
constexpr std::uint32_t kFirstPfsPage = 1;
constexpr std::uint32_t kFirstGamPage = 2;
constexpr std::uint32_t kFirstSgamPage = 3;
// Pages 0-9 of every file: file header, PFS, GAM, SGAM, two unused, DIFF,
// ML, one unused, boot.
constexpr std::uint32_t kFixedPagesAtStart = 10;
// Offsets from a GAM interval's first page of its GAM, SGAM, DIFF and ML.
constexpr std::uint32_t kSgamOffset = 1;
constexpr std::uint32_t kDiffOffset = 6;
constexpr std::uint32_t kMlOffset = 7;
// A PFS byte 8 pages each of the fixed pages carry.
constexpr std::uint8_t kFixedPageBits = pfs::kAllocated | pfs::kFull;
constexpr std::uint8_t kIamPageBits = pfs::kAllocated | pfs::kMixedExtent | pfs::kIamPage;
// The PFS record's bytes start 4 bytes into the record at 96.
constexpr std::size_t kPfsBytesAt = kPageHeaderSize + 4;
// IAM pages carry the LSN the other builders give their pages.
constexpr std::uint32_t kLsnFile = 40;

std::uint32_t pfsPageOf(std::int64_t interval) {
  return interval == 0 ? kFirstPfsPage : static_cast<std::uint32_t>(interval * kPfsPagesCovered);
}

std::uint32_t gamIntervalStart(std::int64_t interval) { return static_cast<std::uint32_t>(interval * kIntervalPages); }

}  // namespace

StreamAllocator::StreamAllocator(PageStreamFile& out) : out_(out) {}
StreamAllocator::~StreamAllocator() = default;

std::size_t StreamAllocator::newUnit(std::uint64_t allocUnitId) {
  Unit u;
  u.auid = allocUnitId;
  units_.push_back(std::move(u));
  return units_.size() - 1;
}

void StreamAllocator::setPfs(std::uint32_t page, std::uint8_t value) {
  const std::int64_t interval = page / kPfsPagesCovered;
  if (pfs_ && interval == pfsInterval_) {
    pfs_->set(static_cast<std::uint32_t>(page % kPfsPagesCovered), value);
    return;
  }
  // Its PFS page is written already.
  out_.patch(pfsPageOf(interval), kPfsBytesAt + page % kPfsPagesCovered, value);
}

void StreamAllocator::finished(std::uint32_t page, std::uint8_t pfsBits) {
  setPfs(page, static_cast<std::uint8_t>(pfs::kAllocated | pfsBits));
}

void StreamAllocator::writePfs() {
  if (pfs_) out_.write(pfsPageOf(pfsInterval_), pfs_->page().build());
}

void StreamAllocator::writeGamAndSgam() {
  if (!sgam_) return;
  const std::uint32_t start = gamIntervalStart(gamInterval_);
  // GAM bits are 1 for free extents: every extent the head has passed is
  // taken (uniform or mixed).
  AllocationMapPageBuilder gam(pagetype::kGam, gamInterval_ == 0 ? kFirstGamPage : start);
  gam.setAllExtents();
  const std::uint32_t firstExtent = start / kExtentPages;
  const std::uint32_t endExtent = firstExtent + kIntervalPages / kExtentPages;
  for (std::uint32_t e = firstExtent; e < nextExtent_ && e < endExtent; ++e) gam.markExtent(e - firstExtent, false);
  const PageBuilder gamPage = gam.page();
  const PageBuilder sgamPage = sgam_->page();
  out_.write(gamPage.header().pageId.page, gamPage.build());
  out_.write(sgamPage.header().pageId.page, sgamPage.build());
}

void StreamAllocator::dropMixedPool() {
  // Mixed extents left with free pages are what SGAM marks.
  if (!sgam_) {
    mixedPool_.clear();
    return;
  }
  const std::uint32_t start = gamIntervalStart(gamInterval_);
  for (std::uint32_t page : mixedPool_)
    if (page >= start) sgam_->markExtentOfPage(page);
  mixedPool_.clear();
}

void StreamAllocator::enterExtent(std::uint32_t extent) {
  const std::uint32_t first = extent * kExtentPages;
  const std::int64_t pfsInterval = first / kPfsPagesCovered;
  const std::int64_t gamInterval = first / kIntervalPages;
  if (pfsInterval != pfsInterval_ || gamInterval != gamInterval_) dropMixedPool();
  if (gamInterval != gamInterval_) {
    writeGamAndSgam();
    gamInterval_ = gamInterval;
    sgam_ = std::make_unique<AllocationMapPageBuilder>(
        pagetype::kSgam, gamInterval == 0 ? kFirstSgamPage : gamIntervalStart(gamInterval) + kSgamOffset);
  }
  if (pfsInterval != pfsInterval_) {
    writePfs();
    pfsInterval_ = pfsInterval;
    pfs_ = std::make_unique<PfsPageBuilder>(pfsPageOf(pfsInterval));
  }
}

std::uint32_t StreamAllocator::takeExtent() {
  for (;;) {
    const std::uint32_t extent = nextExtent_;
    enterExtent(extent);
    ++nextExtent_;
    const std::uint32_t first = extent * kExtentPages;
    // Which pages of this extent are fixed pages of the file.
    bool fixed[kExtentPages] = {};
    bool any = false;
    for (std::uint32_t k = 0; k < kExtentPages; ++k) {
      const std::uint32_t page = first + k;
      const std::uint32_t inGam = page % kIntervalPages;
      fixed[k] = page < kFixedPagesAtStart || (page >= kPfsPagesCovered && page % kPfsPagesCovered == 0) ||
                 (page >= kIntervalPages &&
                  (inGam == 0 || inGam == kSgamOffset || inGam == kDiffOffset || inGam == kMlOffset));
      any = any || fixed[k];
    }
    if (!any) return extent;
    // A system extent: its fixed pages are allocated, the rest serve as
    // mixed pages. DIFF and ML pages are written now; they stay empty.
    for (std::uint32_t k = 0; k < kExtentPages; ++k) {
      const std::uint32_t page = first + k;
      if (!fixed[k]) {
        mixedPool_.push_back(page);
        continue;
      }
      setPfs(page, kFixedPageBits);
      const std::uint32_t inGam = page % kIntervalPages;
      if (inGam == kDiffOffset) out_.write(page, AllocationMapPageBuilder(pagetype::kDiffMap, page).page().build());
      if (inGam == kMlOffset) out_.write(page, AllocationMapPageBuilder(pagetype::kMlMap, page).page().build());
    }
  }
}

std::uint32_t StreamAllocator::mixedPage() {
  while (mixedPool_.empty()) {
    // A mixed extent of its own; takeExtent may also pass system extents,
    // whose free pages come first.
    const std::uint32_t extent = takeExtent();
    for (std::uint32_t k = 0; k < kExtentPages; ++k) mixedPool_.push_back(extent * kExtentPages + k);
  }
  const std::uint32_t page = mixedPool_.front();
  mixedPool_.pop_front();
  return page;
}

void StreamAllocator::writeIam(Unit& u, std::uint32_t next) {
  if (!u.map) return;
  if (next != 0) u.map->nextMap({next, 1});
  u.map->lsn(kLsnFile, 16, 1);
  out_.write(u.iam, u.map->page().build());
}

std::uint32_t StreamAllocator::allocate(std::size_t unit) {
  if (units_.at(unit).extentNext == units_.at(unit).extentEnd) {
    const std::uint32_t extent = takeExtent();
    const std::uint32_t first = extent * kExtentPages;
    const std::int64_t interval = first / kIntervalPages;
    Unit& u = units_.at(unit);
    if (interval != u.interval) {
      // The unit reaches a new interval: a new IAM page for it, chained.
      const std::uint32_t iam = mixedPage();
      setPfs(iam, kIamPageBits);
      ++u.iamPages;
      const std::uint32_t previous = u.map ? u.iam : 0;
      writeIam(u, iam);
      if (u.firstIam == 0) u.firstIam = iam;
      u.map = std::make_unique<AllocationMapPageBuilder>(pagetype::kIam, iam);
      u.map->ownerUnit(u.auid).startPage({gamIntervalStart(interval), 1}).sequenceNumber(u.sequence++);
      if (previous != 0) u.map->prevMap({previous, 1});
      u.iam = iam;
      u.interval = interval;
    }
    u.map->markExtentOfPage(first);
    u.extentNext = first;
    u.extentEnd = first + kExtentPages;
  }
  Unit& u = units_.at(unit);
  const std::uint32_t page = u.extentNext++;
  ++u.pages;
  setPfs(page, pfs::kAllocated);
  return page;
}

void StreamAllocator::finish() {
  if (finished_) return;
  finished_ = true;
  for (Unit& u : units_) writeIam(u, 0);
  dropMixedPool();
  writePfs();
  writeGamAndSgam();
}

}  // namespace synth
