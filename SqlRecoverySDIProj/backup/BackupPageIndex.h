#pragma once
// Where each page of the database lies among a backup's page images. A page
// is placed by its own header (file id, page id), never by its position in
// the stream, and only when its place agrees with the stream's order: the
// images are whole extents in ascending order, so an extent whose pages
// name another extent out of that order holds old images left on disk, and
// a page whose number does not fit its slot in the extent is not the page
// of that slot. Runs added later replace what earlier runs placed (a page
// sent twice, a differential over its full backup).

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "backup/BackupMedia.h"

class ByteSource;

struct PagePlace {
  std::uint32_t source = 0;  // which stream
  std::uint64_t offset = 0;  // where the image starts in it
};

struct PlacementCounts {
  std::uint64_t slots = 0;
  std::uint64_t placed = 0;
  std::uint64_t replaced = 0;   // placed over an earlier image of the same page
  std::uint64_t empty = 0;      // zeros, or a page that names no place
  std::uint64_t misplaced = 0;  // an image whose header names another place than its slot
  std::uint64_t checksumGood = 0;
  std::uint64_t checksumBad = 0;
  std::uint64_t tornGood = 0;
  std::uint64_t tornBad = 0;
  PlacementCounts& operator+=(const PlacementCounts& o);
};

class BackupPageIndex {
 public:
  // Places the images of runs read from stream (numbered source). With
  // verify, each placed page's checksum or torn-page bits are checked and
  // counted (a full pass over the page bytes; without it the counts of
  // protection stay 0).
  PlacementCounts add(const ByteSource& stream, std::uint32_t source, const std::vector<PageImageRun>& runs,
                      const std::atomic<std::uint8_t>* stop = nullptr, bool verify = false);

  std::optional<PagePlace> find(std::int16_t fileId, std::int32_t pageId) const;
  // File ids with at least one placed page, ascending.
  std::vector<std::int16_t> fileIds() const;
  // One past the highest placed page of the file, rounded up to a whole extent.
  std::int64_t pageCount(std::int16_t fileId) const;
  std::uint64_t placedPages() const;
  bool has(std::int16_t fileId, std::int32_t pageId) const { return find(fileId, pageId).has_value(); }

 private:
  std::map<std::int16_t, std::unordered_map<std::int32_t, PagePlace>> files_;
  std::map<std::int16_t, std::int32_t> highest_;
};
