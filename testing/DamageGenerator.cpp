#include "testing/DamageGenerator.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace synth {

namespace {

constexpr std::size_t kPage = 8192;
constexpr std::size_t kHeader = 96;
constexpr std::int32_t kBootPage = 9;

// Header fields, by their offset in the page.
constexpr std::size_t kTypeAt = 1;
constexpr std::size_t kFlagsAt = 4;
constexpr std::size_t kIndexIdAt = 6;
constexpr std::size_t kPrevPageAt = 8;
constexpr std::size_t kNextPageAt = 16;
constexpr std::size_t kSlotCountAt = 22;
constexpr std::size_t kObjectIdAt = 24;
constexpr std::size_t kFreeDataAt = 30;
// Only a checksum covers every byte: torn-page bits show a page written in
// part, not a byte changed inside a sector.
constexpr std::uint16_t kFlagChecksum = 0x0200;

// Page types whose header names the unit the page belongs to.
constexpr std::uint8_t kTypeData = 1;
constexpr std::uint8_t kTypeIndex = 2;
constexpr std::uint8_t kTypeTextMix = 3;
constexpr std::uint8_t kTypeTextTree = 4;
constexpr std::uint8_t kTypeIam = 10;
// Pages that map the file's space or describe the file: GAM, SGAM, PFS,
// boot page, file header, differential and bulk-changed maps.
constexpr std::array<std::uint8_t, 7> kAllocationTypes = {8, 9, 11, 13, 15, 16, 17};
// System tables have object ids below 100; their units were never minted
// with an index id of 256 or more.
constexpr std::int32_t kFirstUserObjectId = 100;
constexpr std::uint16_t kFirstMintedIndexId = 256;

constexpr std::array<std::string_view, kFileDamageCount> kNames = {
    "flip-1pct",  "flip-10pct",        "zero-pages",        "scramble-slots",
    "links-back", "boot-system-pages", "truncate-mid-page", "catalog-byte-flip",
};

// splitmix64: small, and the same sequence on every platform and library
// (the standard distributions are not).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n); 0 when n is 0.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
  // A byte that changes what it is XORed into.
  std::uint8_t nonZeroByte() { return static_cast<std::uint8_t>(1 + below(255)); }

 private:
  std::uint64_t state_;
};

struct Page {
  const std::uint8_t* bytes;
  std::uint8_t u8(std::size_t at) const { return bytes[at]; }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); }
  std::int32_t i32(std::size_t at) const {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
        static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  }
  std::uint8_t type() const { return u8(kTypeAt); }
  bool holdsUnit() const {
    const std::uint8_t t = type();
    return t == kTypeData || t == kTypeIndex || t == kTypeTextMix || t == kTypeTextTree || t == kTypeIam;
  }
  PageUnit unit() const { return {i32(kObjectIdAt), u16(kIndexIdAt)}; }
  bool isSystemPage() const {
    const auto [objectId, indexId] = unit();
    return holdsUnit() && objectId > 0 && objectId < kFirstUserObjectId && indexId < kFirstMintedIndexId;
  }
  bool isAllocationPage() const {
    return std::find(kAllocationTypes.begin(), kAllocationTypes.end(), type()) != kAllocationTypes.end();
  }
  bool allZero() const {
    return std::all_of(bytes, bytes + kPage, [](std::uint8_t b) { return b == 0; });
  }
};

class Damager {
 public:
  Damager(const std::vector<std::uint8_t>& original, FileDamage kind, std::uint64_t seed)
      : original_(original), random_(seed ^ (static_cast<std::uint64_t>(kind) + 1) * 0xD6E8FEB86659FD93ull) {
    copy_.kind = kind;
    copy_.seed = seed;
    copy_.bytes = original;
    pageCount_ = static_cast<std::int32_t>(original.size() / kPage);
  }

  DamagedCopy run() {
    switch (copy_.kind) {
      case FileDamage::FlipBytesInFewPages:
        flipInShare(100);
        break;
      case FileDamage::FlipBytesInManyPages:
        flipInShare(10);
        break;
      case FileDamage::ZeroPages:
        zeroPages();
        break;
      case FileDamage::ScrambleSlots:
        scrambleSlots();
        break;
      case FileDamage::LinksBack:
        linksBack();
        break;
      case FileDamage::BootAndSystemPages:
        bootAndSystemPages();
        break;
      case FileDamage::TruncateMidPage:
        truncate();
        break;
      case FileDamage::CatalogByteFlip:
        catalogByteFlip();
        break;
    }
    return std::move(copy_);
  }

 private:
  Page before(std::int32_t page) const { return Page{original_.data() + std::size_t(page) * kPage}; }
  std::uint8_t* at(std::int32_t page) { return copy_.bytes.data() + std::size_t(page) * kPage; }

  void note(const std::string& text) { copy_.what += (copy_.what.empty() ? "" : "; ") + text; }

  // Records a page as touched, with its unit before the damage (its unit
  // after is added once all damage is done).
  void touch(std::int32_t page) {
    if (!copy_.pages.insert(page).second) return;
    const Page p = before(page);
    if (p.holdsUnit()) copy_.units.insert(p.unit());
    if ((p.u16(kFlagsAt) & kFlagChecksum) == 0) copy_.unprotectedPages.insert(page);
    if (p.isAllocationPage() || page == 0 || page == kBootPage) copy_.allocationPagesTouched = true;
  }

  void finish() {
    if (copy_.kind == FileDamage::TruncateMidPage) return;
    for (std::int32_t page : copy_.pages) {
      const Page after{at(page)};
      if (after.holdsUnit()) copy_.units.insert(after.unit());
    }
  }

  // Pages that pass the filter, in page order.
  template <typename Filter>
  std::vector<std::int32_t> pagesWhere(Filter keep) const {
    std::vector<std::int32_t> out;
    for (std::int32_t p = 0; p < pageCount_; ++p)
      if (keep(before(p))) out.push_back(p);
    return out;
  }

  // Up to n distinct pages drawn from candidates.
  std::vector<std::int32_t> draw(std::vector<std::int32_t> candidates, std::size_t n) {
    std::vector<std::int32_t> out;
    while (out.size() < n && !candidates.empty()) {
      const std::size_t k = random_.below(candidates.size());
      out.push_back(candidates[k]);
      candidates[k] = candidates.back();
      candidates.pop_back();
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string list(const std::vector<std::int32_t>& pages) {
    std::string out;
    for (std::int32_t p : pages) out += (out.empty() ? "" : ",") + std::to_string(p);
    return out;
  }

  // One to eight bytes anywhere in 1 of every `every` pages (at least one).
  void flipInShare(std::size_t every) {
    std::vector<std::int32_t> all(static_cast<std::size_t>(pageCount_));
    for (std::int32_t p = 0; p < pageCount_; ++p) all[std::size_t(p)] = p;
    const std::size_t n = std::max<std::size_t>(1, all.size() / every);
    const std::vector<std::int32_t> pages = draw(all, n);
    for (std::int32_t p : pages) {
      const std::size_t flips = 1 + random_.below(8);
      for (std::size_t i = 0; i < flips; ++i) at(p)[random_.below(kPage)] ^= random_.nonZeroByte();
      touch(p);
    }
    note("bytes flipped in pages " + list(pages));
    finish();
  }

  void zeroPages() {
    const auto used = pagesWhere([](const Page& p) { return !p.allZero(); });
    const std::vector<std::int32_t> pages = draw(used, 1 + random_.below(3));
    for (std::int32_t p : pages) {
      std::fill(at(p), at(p) + kPage, std::uint8_t{0});
      touch(p);
    }
    note("pages zeroed: " + list(pages));
    finish();
  }

  // About half the entries of each chosen page point somewhere in its
  // record area: records decoded there start at wrong offsets.
  void scrambleSlots() {
    const auto data = pagesWhere([](const Page& p) {
      const std::uint16_t freeData = p.u16(kFreeDataAt);
      return p.type() == kTypeData && p.u16(kSlotCountAt) > 1 && freeData > kHeader + 8 && freeData < kPage;
    });
    const std::vector<std::int32_t> pages = draw(data, 1 + random_.below(3));
    for (std::int32_t p : pages) {
      const std::size_t slots = std::min<std::size_t>(before(p).u16(kSlotCountAt), (kPage - kHeader) / 2);
      const std::size_t area = before(p).u16(kFreeDataAt) - kHeader;
      bool changed = false;
      for (std::size_t s = 0; s < slots; ++s) {
        if (random_.below(2) == 0 && !(s + 1 == slots && !changed)) continue;
        const auto offset = static_cast<std::uint16_t>(kHeader + random_.below(area));
        std::uint8_t* entry = at(p) + kPage - 2 - 2 * s;
        entry[0] = static_cast<std::uint8_t>(offset);
        entry[1] = static_cast<std::uint8_t>(offset >> 8);
        changed = true;
      }
      touch(p);
    }
    note("slot arrays scrambled in pages " + list(pages));
    finish();
  }

  // A link back to an earlier data page (of any table) makes a loop or
  // leads into another table's chain.
  void linksBack() {
    const auto data = pagesWhere([](const Page& p) { return p.type() == kTypeData; });
    std::vector<std::int32_t> linked;
    for (std::int32_t p : data)
      if (before(p).i32(kNextPageAt) != 0) linked.push_back(p);
    const std::vector<std::int32_t> pages = draw(linked, 1 + random_.below(5));
    for (std::int32_t p : pages) {
      std::vector<std::int32_t> earlier;
      for (std::int32_t q : data)
        if (q < p) earlier.push_back(q);
      std::int32_t target = earlier.empty() ? p : earlier[random_.below(earlier.size())];
      // Sometimes the page's own predecessor: the shortest loop.
      const std::int32_t prev = before(p).i32(kPrevPageAt);
      if (prev > 0 && random_.below(3) == 0) target = prev;
      for (int i = 0; i < 4; ++i) at(p)[kNextPageAt + std::size_t(i)] = static_cast<std::uint8_t>(target >> (8 * i));
      touch(p);
    }
    note("next-page links pointed back in pages " + list(pages));
    finish();
  }

  void destroy(std::int32_t page, bool zero) {
    for (std::size_t i = 0; i < kPage; ++i)
      at(page)[i] = zero ? std::uint8_t{0} : static_cast<std::uint8_t>(random_.next());
    touch(page);
  }

  void bootAndSystemPages() {
    if (pageCount_ <= kBootPage) return finish();
    const std::size_t variant = random_.below(3);
    const bool zero = random_.below(2) == 0;
    std::vector<std::int32_t> pages;
    if (variant != 1) pages.push_back(kBootPage);
    if (variant != 0) {
      const auto system = pagesWhere([](const Page& p) { return p.isSystemPage(); });
      for (std::int32_t p : draw(system, 1)) pages.push_back(p);
    }
    for (std::int32_t p : pages) destroy(p, zero);
    note(std::string(zero ? "zeroed" : "overwritten with noise") + ": pages " + list(pages));
    finish();
  }

  void truncate() {
    if (pageCount_ <= kBootPage + 2) return finish();
    const auto cut = static_cast<std::int32_t>(kBootPage + 1 + random_.below(std::size_t(pageCount_ - kBootPage - 1)));
    const std::size_t within = 1 + random_.below(kPage - 1);
    for (std::int32_t p = cut; p < pageCount_; ++p) touch(p);
    copy_.bytes.resize(std::size_t(cut) * kPage + within);
    note("cut inside page " + std::to_string(cut) + " after " + std::to_string(within) + " of its bytes");
  }

  void catalogByteFlip() {
    const auto system = pagesWhere([](const Page& p) { return p.isSystemPage() && p.type() == kTypeData; });
    const std::vector<std::int32_t> pages = draw(system, 1);
    if (pages.empty()) return finish();
    const std::int32_t p = pages.front();
    std::size_t offset = 0;
    switch (random_.below(4)) {
      case 0:
        offset = kIndexIdAt + 1;  // the high byte of the index id
        break;
      case 1:
        offset = kObjectIdAt + random_.below(4);
        break;
      case 2: {
        const std::size_t freeData = std::clamp<std::size_t>(before(p).u16(kFreeDataAt), kHeader + 1, kPage);
        offset = kHeader + random_.below(freeData - kHeader);
        break;
      }
      default:
        destroy(p, true);
        note("system page " + std::to_string(p) + " zeroed");
        return finish();
    }
    at(p)[offset] ^= random_.nonZeroByte();
    touch(p);
    note("system page " + std::to_string(p) + ": byte " + std::to_string(offset) + " changed");
    finish();
  }

  const std::vector<std::uint8_t>& original_;
  Random random_;
  DamagedCopy copy_;
  std::int32_t pageCount_ = 0;
};

}  // namespace

std::string_view fileDamageName(FileDamage kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kNames.size() ? kNames[i] : std::string_view("unknown");
}

DamagedCopy makeDamagedCopy(const std::vector<std::uint8_t>& original, FileDamage kind, std::uint64_t seed) {
  return Damager(original, kind, seed).run();
}

}  // namespace synth
