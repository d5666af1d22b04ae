#include "testing/PfsPageBuilder.h"

namespace synth {

std::uint8_t pfs::fullnessOf(std::size_t freeBytes) {
  std::size_t used = freeBytes >= kPageSize ? 0 : kPageSize - freeBytes;
  std::size_t percent = used * 100 / kPageSize;
  if (freeBytes >= kPageSize - kPageHeaderSize) return 0;
  if (percent <= 50) return 1;
  if (percent <= 80) return 2;
  if (percent <= 95) return 3;
  return 4;
}

PfsPageBuilder::PfsPageBuilder(std::uint32_t pageNumber, std::uint16_t fileId)
    : page_(pagetype::kPfs, pageNumber, fileId) {
  page_.setObjectId(99);
}

PfsPageBuilder& PfsPageBuilder::set(std::uint32_t page, std::uint8_t value) {
  if (page < bytes_.size()) bytes_[page] = value;
  return *this;
}
std::uint8_t PfsPageBuilder::get(std::uint32_t page) const { return page < bytes_.size() ? bytes_[page] : 0; }

PfsPageBuilder& PfsPageBuilder::lsn(std::uint32_t a, std::uint32_t b, std::uint16_t c) {
  page_.setLsn(a, b, c);
  return *this;
}

std::vector<std::uint8_t> PfsPageBuilder::record() const {
  std::vector<std::uint8_t> r;
  r.reserve(4 + bytes_.size());
  putU16(r, 0);
  putU16(r, static_cast<std::uint16_t>(4 + bytes_.size()));
  putBytes(r, bytes_);
  return r;
}

PageBuilder PfsPageBuilder::page() const {
  PageBuilder p = page_;
  p.addRecord(record());
  return p;
}

}  // namespace synth
