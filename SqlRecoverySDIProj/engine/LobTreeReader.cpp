#include "engine/LobTreeReader.h"

#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/Internal.h"
#include "engine/LargeRootYukon.h"
#include "engine/LobSData.h"
#include "engine/SmallRoot.h"
#include "engine/TextMixPage.h"

void LobTreeReader::broken(Walk& walk, const PageRef& ref, int slot, const char* why) const {
  walk.value.complete = false;
  // One entry per value: the first break explains the rest.
  if (damage_ == nullptr || walk.reported) return;
  walk.reported = true;
  DamageEntry e;
  e.kind = DamageKind::LargeValueIncomplete;
  e.fileId = ref.fileId;
  e.page = ref.pageNumber;
  e.slot = slot;
  e.detail = why;
  damage_->report(e);
}

LobValue LobTreeReader::readTextPointer(ByteView pointer) const {
  Walk walk;
  const auto page = pointer.i32(8);
  const auto fileId = pointer.i16(12);
  const auto slot = pointer.u16(14);
  if (pointer.size() < kTextPointerSize || !page || !fileId || !slot) {
    broken(walk, PageRef{}, -1, "text pointer too short");
    return walk.value;
  }
  readRecord(PageRef{*fileId, *page, 0, 0}, *slot, 0, walk);
  return walk.value;
}

LobValue LobTreeReader::readComplexRoot(ByteView root) const {
  Walk walk;
  for (std::size_t at = kRootLinksAt; root.contains(at, kRootLinkSize); at += kRootLinkSize) {
    if (stopped()) {
      walk.value.complete = false;
      break;
    }
    const std::int32_t length = root.i32(at).value_or(0);
    if (length <= 0) continue;
    PageRef ref;
    ref.pageNumber = root.i32(at + 4).value_or(0);
    ref.fileId = root.i16(at + 8).value_or(1);
    if (ref.fileId > kLargestFileId) ref.fileId = 1;
    readRecord(ref, root.u16Or(at + 10), 0, walk);
  }
  return walk.value;
}

void LobTreeReader::readRecord(const PageRef& ref, std::uint16_t slot, int depth, Walk& walk) const {
  LobValue& out = walk.value;
  if (stopped()) {
    out.complete = false;
    return;
  }
  if (depth > kMaxDepth || walk.visited.size() >= kMaxRecords || out.bytes.size() >= kMaxValueBytes) {
    broken(walk, ref, slot, "large value tree exceeds the depth, record or size bound");
    return;
  }
  // A record reached twice means the tree points back into itself.
  if (!walk.visited.insert({ref.fileId, ref.pageNumber, slot}).second) {
    broken(walk, ref, slot, "large value tree links back to a record it read");
    return;
  }
  auto raw = file_.readDisplacedRawPage(ref);
  if (!raw) {
    broken(walk, ref, slot, "page of a large value piece cannot be read");
    return;
  }
  TextMixPage page(std::move(*raw));
  const TextRecord* record = page.isTextPage() ? page.textRecord(slot) : nullptr;
  if (record == nullptr || record->isBad) {
    broken(walk, ref, slot,
           page.isTextPage() ? "large value record missing or malformed"
                             : "large value piece on a page that is no text page");
    return;
  }
  const ByteView structure = record->structure();
  auto append = [&](ByteView data) {
    const std::size_t room = kMaxValueBytes - out.bytes.size();
    const std::size_t take = data.size() < room ? data.size() : room;
    if (take < data.size()) broken(walk, ref, slot, "large value exceeds the size bound");
    out.bytes.insert(out.bytes.end(), data.data(), data.data() + take);
  };
  auto follow = [&](const std::vector<LobLink>& links) {
    for (const LobLink& link : links) {
      if (stopped()) {
        out.complete = false;
        return;
      }
      readRecord(link.page, link.slot, depth + 1, walk);
    }
  };

  switch (record->nodeType) {
    case lobnode::kSmallRoot: {
      auto node = SmallRoot::parse(record->blobId, structure);
      if (node)
        append(node->data);
      else
        broken(walk, ref, slot, "small root cannot be parsed");
      return;
    }
    case lobnode::kData: {
      auto node = LobSData::parse(record->blobId, structure, record->dataLength);
      if (node)
        append(node->data);
      else
        broken(walk, ref, slot, "data piece cannot be parsed");
      return;
    }
    case lobnode::kInternal: {
      auto node = Internal::parse(record->blobId, structure);
      if (node)
        follow(node->links);
      else
        broken(walk, ref, slot, "internal node cannot be parsed");
      return;
    }
    case lobnode::kLargeRootShiloh:
    case lobnode::kLargeRootYukon:
    case lobnode::kSuperLargeRoot: {
      auto node = LargeRootYukon::parse(record->blobId, structure);
      out.hadLargeRoot = true;
      if (node)
        follow(node->links);
      else
        broken(walk, ref, slot, "large root cannot be parsed");
      return;
    }
    default:
      // The oldest large root (1), type 7 and records without a structure
      // hold nothing this reader can place.
      broken(walk, ref, slot, "large value record of a kind that holds no data");
      return;
  }
}
