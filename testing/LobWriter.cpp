#include "testing/LobWriter.h"

#include <algorithm>

#include "testing/RecordBuilder.h"

namespace synth {

LobWriter::Placed LobWriter::place(const std::vector<std::uint8_t>& structure) {
  std::vector<std::uint8_t> record = LobBuilder::record(structure);
  if (!unit_) unit_ = allocator_.newUnit(auid_);
  if (pages_.empty() || pages_.back().roomForRecord() < record.size()) {
    PageBuilder p(pagetype::kTextMix, allocator_.allocate(*unit_));
    p.setAllocationUnit(auid_);
    pages_.push_back(p);
  }
  PageBuilder& page = pages_.back();
  std::uint16_t slot = page.addRecord(record).value_or(0);
  return {page.header().pageId, slot};
}

std::vector<LobLink> LobWriter::dataPieces(std::uint64_t blobId, const std::vector<std::uint8_t>& value) {
  std::vector<LobLink> links;
  for (std::size_t at = 0; at < value.size(); at += kDataPiece) {
    std::size_t n = std::min(kDataPiece, value.size() - at);
    std::vector<std::uint8_t> piece(value.begin() + static_cast<long>(at), value.begin() + static_cast<long>(at + n));
    Placed p = place(LobBuilder::data(blobId, piece));
    links.push_back({at + n, p.page, p.slot});
  }
  return links;
}

std::vector<std::uint8_t> LobWriter::textValue(const std::vector<std::uint8_t>& value) {
  // Blob ids of real roots look like n << 16; the text pointer's first eight
  // bytes repeat the root's blob id.
  std::uint64_t blobId = (nextBlob_++) << 16;
  Placed root;
  if (value.size() <= kSmallRootLimit) {
    root = place(LobBuilder::smallRoot(blobId, value));
  } else {
    std::vector<LobLink> links = dataPieces(blobId, value);
    root = place(LobBuilder::largeRootYukon(blobId, links, 0,
                                            static_cast<std::uint16_t>(std::max<std::size_t>(5, links.size()))));
  }
  return textPointer(root.page, root.slot, blobId);
}

std::vector<std::uint8_t> LobWriter::maxValue(const std::vector<std::uint8_t>& value) {
  std::uint64_t blobId = (nextBlob_++) << 16;
  std::vector<RootLink> links;
  for (const LobLink& l : dataPieces(blobId, value))
    links.push_back({static_cast<std::uint32_t>(l.cumulativeSize), l.page, l.slot});
  return inRowRoot(kRootBlobInline, links, 0, static_cast<std::uint32_t>(blobId >> 16));
}

}  // namespace synth
