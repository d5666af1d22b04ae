#pragma once
// Damaged copies of a data file's bytes, made the way disks, copies and
// careless repairs damage files: bytes flipped in 1 % or 10 % of the pages,
// whole pages zeroed, slot arrays scrambled, next-page links pointed back,
// the boot page and system pages destroyed, the file cut inside a page, and
// single bytes of a system page's header or records changed. The same bytes,
// kind and seed always give the same copy, so a failure found on one copy
// can be made again from its seed.
//
// Each copy tells what it touched: the pages whose bytes changed (or were
// cut off) and the allocation units their headers named before and after
// the damage, so a check can tell the tables the damage reached from those
// it did not.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace synth {

enum class FileDamage : std::uint8_t {
  FlipBytesInFewPages,   // a few bytes flipped in 1 % of the pages
  FlipBytesInManyPages,  // a few bytes flipped in 10 % of the pages
  ZeroPages,             // one to three used pages zeroed
  ScrambleSlots,         // slot-array entries of one to three data pages pointed into their record area
  LinksBack,             // next-page links of up to five data pages pointed back to earlier data pages
  BootAndSystemPages,    // the boot page and/or a system-table page overwritten
  TruncateMidPage,       // the file cut inside a page after the boot page
  CatalogByteFlip,       // one byte of a system page's index id, object id or records changed, or the page zeroed
};

inline constexpr int kFileDamageCount = 8;

// Short stable names ("flip-1pct", ...) for reports and figures.
std::string_view fileDamageName(FileDamage kind);

// A page header's object id and index id: which allocation unit (or, in
// the 7.0/2000 layout, which object) the page says it belongs to.
using PageUnit = std::pair<std::int32_t, std::uint16_t>;

struct DamagedCopy {
  FileDamage kind = FileDamage::FlipBytesInFewPages;
  std::uint64_t seed = 0;
  std::vector<std::uint8_t> bytes;
  // Pages whose bytes changed; for a cut file, every page from the one cut.
  std::set<std::int32_t> pages;
  // The units the headers of those pages named, before the damage and after
  // it, for pages whose type holds table data (data, index, text, IAM).
  std::set<PageUnit> units;
  // Of pages: those that carried no checksum before the damage, so that
  // nothing on the page can show a changed byte (torn-page bits show only
  // a page written in part).
  std::set<std::int32_t> unprotectedPages;
  // Whether an allocation page (file header, PFS, GAM, SGAM, boot, ...),
  // or page 0 or 9 whatever they hold, was among the pages touched.
  bool allocationPagesTouched = false;
  // One line: what was done where.
  std::string what;
};

// A damaged copy of original (a primary data file, page 0 at offset 0).
// A file too small for the kind comes back unchanged with no pages touched.
DamagedCopy makeDamagedCopy(const std::vector<std::uint8_t>& original, FileDamage kind, std::uint64_t seed);

}  // namespace synth
