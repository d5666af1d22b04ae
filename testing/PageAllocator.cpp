#include "testing/PageAllocator.h"

namespace synth {

namespace {
constexpr std::size_t kSinglePageSlots = 8;
constexpr std::uint32_t kFixedPages = 10;  // file header .. boot page
}  // namespace

std::uint32_t PageAllocator::mixedPage() {
  std::uint32_t p = next_++;
  allocated_.insert(p);
  mixed_.insert(p);
  return p;
}

std::size_t PageAllocator::newUnit(std::uint64_t auid) {
  Unit u;
  u.auid = auid;
  u.iam = mixedPage();
  iams_.insert(u.iam);
  units_.push_back(u);
  return units_.size() - 1;
}

std::uint32_t PageAllocator::allocate(std::size_t unit) {
  Unit& u = units_.at(unit);
  std::uint32_t p;
  if (u.pages.size() < kSinglePageSlots) {
    p = mixedPage();
  } else {
    if (u.extentNext == u.extentEnd) {
      // A uniform extent of its own, aligned to eight pages; the pages
      // skipped to reach the boundary stay free.
      next_ = (next_ + 7) / 8 * 8;
      u.extentNext = next_;
      u.extentEnd = next_ + 8;
      next_ += 8;
    }
    p = u.extentNext++;
    allocated_.insert(p);
  }
  u.pages.push_back(p);
  return p;
}

std::uint32_t PageAllocator::allocateLoose(bool allocated) {
  std::uint32_t p = next_++;
  if (allocated)
    allocated_.insert(p);
  else
    mixed_.insert(p);  // an old page of a mixed extent, freed since
  return p;
}

AllocationMapPageBuilder PageAllocator::iamPage(std::size_t unit) const {
  const Unit& u = units_.at(unit);
  AllocationMapPageBuilder b(pagetype::kIam, u.iam);
  b.ownerUnit(u.auid);
  for (std::size_t i = 0; i < u.pages.size(); ++i) {
    if (i < kSinglePageSlots)
      b.singlePage(i, {u.pages[i], 1});
    else
      b.markExtentOfPage(u.pages[i]);
  }
  return b;
}

PfsPageBuilder PageAllocator::pfsPage() const {
  PfsPageBuilder pfs;
  for (std::uint32_t p = 0; p < kFixedPages; ++p) pfs.set(p, pfs::kAllocated | pfs::kFull);
  for (std::uint32_t p : mixed_) pfs.set(p, pfs::kMixedExtent);
  for (std::uint32_t p : allocated_) pfs.set(p, static_cast<std::uint8_t>(pfs.get(p) | pfs::kAllocated));
  for (std::uint32_t p : iams_) pfs.set(p, static_cast<std::uint8_t>(pfs.get(p) | pfs::kIamPage));
  for (const auto& [p, bits] : extraPfs_) pfs.set(p, static_cast<std::uint8_t>(pfs.get(p) | bits));
  return pfs;
}

AllocationMapPageBuilder PageAllocator::gamPage() const {
  // GAM bits are 1 for free extents: start all free, clear the used ones.
  AllocationMapPageBuilder gam(pagetype::kGam, 2);
  gam.setAllExtents();
  for (std::uint32_t p = 0; p < kFixedPages; ++p) gam.markExtent(p / 8, false);
  for (std::uint32_t p : allocated_) gam.markExtent(p / 8, false);
  for (std::uint32_t p : mixed_) gam.markExtent(p / 8, false);
  return gam;
}

AllocationMapPageBuilder PageAllocator::sgamPage() const {
  // Mixed extents that still have a free page.
  AllocationMapPageBuilder sgam(pagetype::kSgam, 3);
  std::map<std::uint32_t, int> usedInMixed;
  for (std::uint32_t p : mixed_) ++usedInMixed[p / 8];
  for (const auto& [extent, used] : usedInMixed)
    if (used < 8 && extent * 8 + 8 <= next_) sgam.markExtent(extent);
  return sgam;
}

}  // namespace synth
