#pragma once
// Hands out the pages of a file written front to back (PageStreamFile) and
// keeps its allocation maps in step, holding only the maps of the interval
// being filled:
//   - every allocation unit takes uniform extents of its own, as servers
//     since 2016 do for user databases by default; its IAM pages (one per
//     511232-page interval it touches, chained by next/prev) name them;
//   - IAM pages sit in mixed extents: the free pages of the extents that
//     hold the fixed pages (file header, PFS, GAM, SGAM, DIFF, ML, boot)
//     first, then mixed extents opened for them;
//   - a PFS page starts every 8088 pages and is written when the head
//     passes its interval; a page finished after that has its byte patched;
//   - GAM and SGAM (with DIFF and ML beside them) start every 511232 pages.
// Memory does not grow with the file: one PFS page, one SGAM page and one
// IAM page per unit.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "testing/AllocationMapPageBuilder.h"
#include "testing/PageStreamFile.h"
#include "testing/PfsPageBuilder.h"

namespace synth {

class StreamAllocator {
 public:
  explicit StreamAllocator(PageStreamFile& out);
  ~StreamAllocator();

  // A new unit without pages (its first IAM page comes with its first page).
  std::size_t newUnit(std::uint64_t allocUnitId);
  // The next page of the unit, from its current extent or a new one.
  std::uint32_t allocate(std::size_t unit);
  // A page the caller has written: its PFS byte becomes allocated plus these
  // bits (fullness, ghost records).
  void finished(std::uint32_t page, std::uint8_t pfsBits);

  std::uint32_t firstIamOf(std::size_t unit) const { return units_.at(unit).firstIam; }
  // Pages handed out to the unit, and the same with its IAM pages (what
  // sysallocunits counts as used).
  std::uint64_t pagesOf(std::size_t unit) const { return units_.at(unit).pages; }
  std::uint64_t usedPagesOf(std::size_t unit) const { return units_.at(unit).pages + units_.at(unit).iamPages; }
  // Pages of the file so far (whole extents).
  std::uint32_t pageCount() const { return nextExtent_ * 8; }

  // Writes every unit's last IAM page and the maps of the last intervals.
  // No allocation after this.
  void finish();

 private:
  struct Unit {
    std::uint64_t auid = 0;
    std::uint32_t firstIam = 0;
    std::uint32_t iam = 0;       // IAM page of the current interval
    std::int64_t interval = -1;  // GAM interval of the current IAM page
    std::uint32_t sequence = 0;
    std::unique_ptr<AllocationMapPageBuilder> map;
    std::uint32_t extentNext = 0;
    std::uint32_t extentEnd = 0;
    std::uint64_t pages = 0;
    std::uint64_t iamPages = 0;
  };

  // The next extent for a unit; extents holding fixed pages are kept for
  // mixed pages on the way.
  std::uint32_t takeExtent();
  // Called when extent e is the next one taken: writes the maps of the
  // intervals the head leaves and opens those it enters.
  void enterExtent(std::uint32_t extent);
  // A single page of a mixed extent.
  std::uint32_t mixedPage();
  void dropMixedPool();
  void setPfs(std::uint32_t page, std::uint8_t value);
  void writePfs();
  void writeGamAndSgam();
  void writeIam(Unit& u, std::uint32_t next);

  PageStreamFile& out_;
  std::vector<Unit> units_;
  std::uint32_t nextExtent_ = 0;
  std::deque<std::uint32_t> mixedPool_;
  std::int64_t pfsInterval_ = -1;
  std::unique_ptr<PfsPageBuilder> pfs_;
  std::int64_t gamInterval_ = -1;
  std::unique_ptr<AllocationMapPageBuilder> sgam_;
  bool finished_ = false;
};

}  // namespace synth
