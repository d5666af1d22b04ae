#include "testing/AllocationMapPageBuilder.h"

namespace synth {

namespace {
constexpr std::uint16_t kHeaderRecordLength = 94;
constexpr std::uint16_t kMapMinLen = 90;
constexpr std::size_t kStartPageOffset = 36;  // in the header record's fixed data
constexpr std::size_t kSinglePagesOffset = 42;
}  // namespace

AllocationMapPageBuilder::AllocationMapPageBuilder(std::uint8_t type, std::uint32_t pageNumber, std::uint16_t fileId)
    : page_(type, pageNumber, fileId) {
  page_.header().minLen = kMapMinLen;
  start_ = {0, fileId};
  if (type != pagetype::kIam) page_.setObjectId(99);
}

AllocationMapPageBuilder& AllocationMapPageBuilder::ownerUnit(std::uint64_t auid) {
  page_.setAllocationUnit(auid);
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::ownerObject(std::uint32_t objectId, std::uint16_t indexId) {
  page_.setObjectId(objectId, indexId);
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::sequenceNumber(std::uint32_t n) {
  sequence_ = n;
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::startPage(PageAddress start) {
  start_ = start;
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::singlePage(std::size_t k, PageAddress page) {
  if (k < singles_.size()) singles_[k] = page;
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::markExtentOfPage(std::uint32_t pageNumber) {
  if (pageNumber < start_.page || pageNumber - start_.page >= kIntervalPages) return *this;
  return markExtent((pageNumber - start_.page) / 8);
}
AllocationMapPageBuilder& AllocationMapPageBuilder::markExtent(std::uint32_t extentIndex, bool set) {
  if (extentIndex / 8 >= bits_.size()) return *this;
  std::uint8_t bit = static_cast<std::uint8_t>(1u << (extentIndex % 8));
  if (set)
    bits_[extentIndex / 8] |= bit;
  else
    bits_[extentIndex / 8] &= static_cast<std::uint8_t>(~bit);
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::setAllExtents() {
  bits_.fill(0xFF);
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::nextMap(PageAddress next) {
  page_.header().nextPage = next;
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::prevMap(PageAddress prev) {
  page_.header().prevPage = prev;
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::lsn(std::uint32_t a, std::uint32_t b, std::uint16_t c) {
  page_.setLsn(a, b, c);
  return *this;
}
AllocationMapPageBuilder& AllocationMapPageBuilder::bitmapAt192() {
  bitmapAt192_ = true;
  return *this;
}

std::vector<std::uint8_t> AllocationMapPageBuilder::headerRecord() const {
  std::vector<std::uint8_t> r(kHeaderRecordLength, 0);
  storeU16(r.data() + 2, kHeaderRecordLength);
  std::uint8_t* f = r.data() + 4;
  storeU32(f, sequence_);
  // GAM and SGAM headers are all zeros in real files; only IAM pages name
  // their interval and single pages.
  if (page_.header().type == pagetype::kIam) {
    storeU32(f + kStartPageOffset, start_.page);
    storeU16(f + kStartPageOffset + 4, start_.file);
    for (std::size_t k = 0; k < singles_.size(); ++k) {
      storeU32(f + kSinglePagesOffset + 6 * k, singles_[k].page);
      storeU16(f + kSinglePagesOffset + 6 * k + 4, singles_[k].file);
    }
  }
  return r;
}

std::vector<std::uint8_t> AllocationMapPageBuilder::bitmapRecord() const {
  std::vector<std::uint8_t> r;
  r.reserve(4 + bits_.size());
  putU16(r, 0);
  putU16(r, static_cast<std::uint16_t>(4 + bits_.size()));
  putBytes(r, bits_);
  return r;
}

PageBuilder AllocationMapPageBuilder::page() const {
  PageBuilder p = page_;
  p.addRecord(headerRecord());
  if (bitmapAt192_) p.addUnslottedBytes(std::vector<std::uint8_t>(2, 0));
  p.addRecord(bitmapRecord());
  return p;
}

}  // namespace synth
