#include "backup/BackupPageIndex.h"

#include <algorithm>

#include "common/ByteView.h"
#include "engine/ByteSource.h"
#include "engine/CPage_Header.h"
#include "engine/PageChecksum.h"
#include "engine/PageGeometry.h"

namespace {

constexpr std::uint64_t kPageSize = page::kSize;
constexpr std::uint64_t kExtentPages = 8;
// Images are read in blocks of whole extents.
constexpr std::uint64_t kBlockExtents = 16;

// The place a page image names, when it names one.
struct Named {
  std::int16_t fileId = 0;
  std::int32_t pageId = -1;
};

std::uint64_t extentKey(std::int16_t fileId, std::int32_t pageId) {
  return (std::uint64_t(std::uint16_t(fileId)) << 32) | std::uint32_t(pageId / std::int32_t(kExtentPages));
}

// Only the three header fields that name the page are read: the whole
// header decoder formats texts no placing needs, for every page of the
// backup.
constexpr std::size_t kHeaderVersionAt = 0;
constexpr std::size_t kPageIdAt = 32;
constexpr std::size_t kFileIdAt = 36;
constexpr std::uint8_t kHeaderVersion = 1;

Named namedPlace(std::span<const std::uint8_t> image) {
  ByteView v(image.data(), image.size());
  const auto version = v.u8(kHeaderVersionAt);
  const auto pageId = v.i32(kPageIdAt);
  const auto fileId = v.i16(kFileIdAt);
  // An empty image the server writes for a page it never formatted names
  // page 0 of file 0; a real page 0 names its file.
  if (!version || *version != kHeaderVersion || !pageId || !fileId || *fileId <= 0 || *pageId < 0) return {};
  return {*fileId, *pageId};
}

// Picks, for each extent, the candidate key that keeps the extents strictly
// ascending over the longest run (a longest increasing subsequence where each
// extent contributes at most one key). Extents left out get no key.
std::vector<std::optional<std::uint64_t>> orderedKeys(const std::vector<std::vector<std::uint64_t>>& candidates) {
  struct Node {
    std::size_t extent;
    std::uint64_t key;
    std::int64_t prev;
  };
  std::vector<Node> nodes;
  std::vector<std::size_t> tails;  // node index of the smallest tail of each length
  for (std::size_t e = 0; e < candidates.size(); ++e) {
    auto keys = candidates[e];
    // Descending, so two keys of one extent never extend each other.
    std::sort(keys.begin(), keys.end(), std::greater<>());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (std::uint64_t key : keys) {
      auto it = std::lower_bound(tails.begin(), tails.end(), key,
                                 [&](std::size_t n, std::uint64_t k) { return nodes[n].key < k; });
      const std::int64_t prev = it == tails.begin() ? -1 : std::int64_t(*(it - 1));
      nodes.push_back({e, key, prev});
      if (it == tails.end())
        tails.push_back(nodes.size() - 1);
      else
        *it = nodes.size() - 1;
    }
  }
  std::vector<std::optional<std::uint64_t>> chosen(candidates.size());
  for (std::int64_t n = tails.empty() ? -1 : std::int64_t(tails.back()); n >= 0; n = nodes[std::size_t(n)].prev)
    chosen[nodes[std::size_t(n)].extent] = nodes[std::size_t(n)].key;
  return chosen;
}

}  // namespace

PlacementCounts& PlacementCounts::operator+=(const PlacementCounts& o) {
  slots += o.slots;
  placed += o.placed;
  replaced += o.replaced;
  empty += o.empty;
  misplaced += o.misplaced;
  checksumGood += o.checksumGood;
  checksumBad += o.checksumBad;
  tornGood += o.tornGood;
  tornBad += o.tornBad;
  return *this;
}

PlacementCounts BackupPageIndex::add(const ByteSource& stream, std::uint32_t source,
                                     const std::vector<PageImageRun>& runs, const std::atomic<std::uint8_t>* stop,
                                     bool verify) {
  PlacementCounts counts;
  std::vector<std::uint8_t> block;
  for (const auto& run : runs) {
    // First what every slot names, then which extents keep the order.
    std::vector<Named> named(run.slots);
    std::vector<PageProtection> protection(run.slots, PageProtection::None);
    // Whole blocks are read even when only the headers are wanted: one read
    // of 1 MiB costs less than 128 reads of a header each.
    for (std::uint64_t first = 0; first < run.slots; first += kBlockExtents * kExtentPages) {
      if (stop != nullptr && stop->load() != 0) return counts;
      const std::uint64_t n = std::min<std::uint64_t>(kBlockExtents * kExtentPages, run.slots - first);
      block.resize(n * kPageSize);
      const std::size_t got = stream.readAt(run.offset + first * kPageSize, block.data(), block.size());
      std::fill(block.begin() + std::ptrdiff_t(std::min(got, block.size())), block.end(), std::uint8_t{0});
      for (std::uint64_t i = 0; i < n; ++i) {
        std::span<const std::uint8_t> image(block.data() + i * kPageSize, kPageSize);
        named[first + i] = namedPlace(image);
        if (verify && named[first + i].pageId >= 0) protection[first + i] = verifyPageProtection(ByteView(image));
      }
    }
    counts.slots += run.slots;
    std::vector<std::optional<std::uint64_t>> keys;
    if (run.salvaged) {
      // Single images proven by their protection: no extent order to keep.
      for (const auto& nm : named)
        keys.push_back(nm.pageId >= 0 ? std::optional(extentKey(nm.fileId, nm.pageId)) : std::nullopt);
    } else {
      std::vector<std::vector<std::uint64_t>> candidates((run.slots + kExtentPages - 1) / kExtentPages);
      for (std::uint64_t k = 0; k < run.slots; ++k)
        if (named[k].pageId >= 0 && std::uint64_t(named[k].pageId) % kExtentPages == k % kExtentPages)
          candidates[k / kExtentPages].push_back(extentKey(named[k].fileId, named[k].pageId));
      keys = orderedKeys(candidates);
    }
    for (std::uint64_t k = 0; k < run.slots; ++k) {
      const Named& nm = named[k];
      if (nm.pageId < 0) {
        ++counts.empty;
        continue;
      }
      const auto& key = keys[run.salvaged ? k : k / kExtentPages];
      const bool fits = run.salvaged || std::uint64_t(nm.pageId) % kExtentPages == k % kExtentPages;
      if (!key || !fits || *key != extentKey(nm.fileId, nm.pageId)) {
        ++counts.misplaced;
        continue;
      }
      auto& file = files_[nm.fileId];
      auto [it, inserted] = file.insert_or_assign(nm.pageId, PagePlace{source, run.offset + k * kPageSize});
      (void)it;
      ++counts.placed;
      if (!inserted) ++counts.replaced;
      auto& high = highest_[nm.fileId];
      high = std::max(high, nm.pageId);
      switch (protection[k]) {
        case PageProtection::ChecksumGood:
          ++counts.checksumGood;
          break;
        case PageProtection::ChecksumMismatch:
          ++counts.checksumBad;
          break;
        case PageProtection::TornGood:
          ++counts.tornGood;
          break;
        case PageProtection::TornMismatch:
          ++counts.tornBad;
          break;
        case PageProtection::None:
          break;
      }
    }
  }
  return counts;
}

std::optional<PagePlace> BackupPageIndex::find(std::int16_t fileId, std::int32_t pageId) const {
  auto f = files_.find(fileId);
  if (f == files_.end()) return std::nullopt;
  auto p = f->second.find(pageId);
  if (p == f->second.end()) return std::nullopt;
  return p->second;
}

std::vector<std::int16_t> BackupPageIndex::fileIds() const {
  std::vector<std::int16_t> ids;
  for (const auto& [id, pages] : files_)
    if (!pages.empty()) ids.push_back(id);
  return ids;
}

std::int64_t BackupPageIndex::pageCount(std::int16_t fileId) const {
  auto it = highest_.find(fileId);
  if (it == highest_.end()) return 0;
  return (std::int64_t(it->second) / std::int64_t(kExtentPages) + 1) * std::int64_t(kExtentPages);
}

std::uint64_t BackupPageIndex::placedPages() const {
  std::uint64_t n = 0;
  for (const auto& [id, pages] : files_) n += pages.size();
  return n;
}
