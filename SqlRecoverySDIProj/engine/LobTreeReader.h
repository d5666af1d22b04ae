#pragma once
// Assembles the bytes of a large value stored outside its row: through a
// 16-byte text pointer (text, ntext, image) or through the in-row root of a
// complex column (row-overflow values, the max types, and the module texts
// of the later catalog). It walks the large-value records on text pages:
// data pieces, small roots, internal nodes and large roots with links of
// their own. Every reader of large values goes through here, so the limits
// and the loop guard are the same for module texts, system values and rows.
//
// Walks are bounded: a tree deeper than kMaxDepth, a record visited twice
// (a tree that points back into itself), more than kMaxRecords records or
// more than kMaxValueBytes bytes end the walk there. Damage yields what the
// readable parts gave, marked incomplete and reported.

#include <atomic>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "common/ByteView.h"
#include "engine/PageRef.h"

class DamageSink;
class DatabaseFile;

struct LobValue {
  std::vector<std::uint8_t> bytes;
  // Every link was read; false when a page, slot or node was missing or a
  // bound was hit.
  bool complete = true;
  // A node of the value was a LargeRootYukon root.
  bool hadLargeRoot = false;
};

class LobTreeReader {
 public:
  static constexpr int kMaxDepth = 32;
  static constexpr std::size_t kMaxRecords = 1u << 20;
  static constexpr std::size_t kMaxValueBytes = std::size_t(1) << 30;
  // A file id this large in a complex root is damage; such roots name file 1.
  static constexpr std::int16_t kLargestFileId = 1000;
  static constexpr std::size_t kTextPointerSize = 16;
  static constexpr std::size_t kRootLinksAt = 12;
  static constexpr std::size_t kRootLinkSize = 12;
  // The first byte of the in-row root of a value kept off-row.
  static constexpr std::uint8_t kInRowRootType = 4;

  LobTreeReader(const DatabaseFile& file, const std::atomic<std::uint8_t>* stopRequested = nullptr,
                DamageSink* damage = nullptr)
      : file_(file), stopRequested_(stopRequested), damage_(damage) {}

  void setDamage(DamageSink* damage) { damage_ = damage; }

  // The bytes behind a text pointer (page at 8, file at 12, slot at 14).
  LobValue readTextPointer(ByteView pointer) const;
  // The bytes behind a complex column's root: 12-byte links from byte 12,
  // each (length, page, file, slot); links of length 0 or less are skipped.
  LobValue readComplexRoot(ByteView root) const;

 private:
  struct Walk {
    LobValue value;
    std::set<std::tuple<std::int16_t, std::int32_t, std::uint16_t>> visited;
    bool reported = false;
  };
  void readRecord(const PageRef& page, std::uint16_t slot, int depth, Walk& walk) const;
  // Marks the value incomplete and reports the first place it broke.
  void broken(Walk& walk, const PageRef& page, int slot, const char* why) const;
  bool stopped() const { return stopRequested_ != nullptr && stopRequested_->load() != 0; }

  const DatabaseFile& file_;
  const std::atomic<std::uint8_t>* stopRequested_;
  DamageSink* damage_;
};
