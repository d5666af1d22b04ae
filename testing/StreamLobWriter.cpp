#include "testing/StreamLobWriter.h"

#include <algorithm>

#include "testing/LobBuilder.h"
#include "testing/LobWriter.h"
#include "testing/PfsPageBuilder.h"
#include "testing/RecordBuilder.h"

namespace synth {

StreamLobWriter::StreamLobWriter(StreamAllocator& alloc, PageStreamFile& out, std::uint64_t allocUnitId)
    : alloc_(alloc), out_(out), auid_(allocUnitId) {}

void StreamLobWriter::writeOpen() {
  if (!open_) return;
  out_.write(open_->header().pageId.page, open_->build());
  alloc_.finished(open_->header().pageId.page, pfs::fullnessOf(open_->roomForRecord()));
  open_.reset();
}

StreamLobWriter::Placed StreamLobWriter::place(std::span<const std::uint8_t> structure) {
  const std::vector<std::uint8_t> record = LobBuilder::record(structure);
  if (!unit_) unit_ = alloc_.newUnit(auid_);
  if (!open_ || open_->roomForRecord() < record.size()) {
    writeOpen();
    PageBuilder p(pagetype::kTextMix, alloc_.allocate(*unit_));
    p.setAllocationUnit(auid_);
    if (firstPage_ == 0) firstPage_ = p.header().pageId.page;
    open_ = std::move(p);
  }
  const std::uint16_t slot = open_->addRecord(record).value_or(0);
  return {open_->header().pageId, slot};
}

std::vector<std::uint8_t> StreamLobWriter::maxValue(std::span<const std::uint8_t> value) {
  // Blob ids as real roots have them (n << 16); the root's timestamp
  // repeats n, as LobWriter writes it.
  const std::uint64_t blobId = (nextBlob_++) << 16;
  std::vector<RootLink> links;
  for (std::size_t at = 0; at < value.size(); at += LobWriter::kDataPiece) {
    const std::size_t n = std::min(LobWriter::kDataPiece, value.size() - at);
    const Placed p = place(LobBuilder::data(blobId, value.subspan(at, n)));
    links.push_back({static_cast<std::uint32_t>(at + n), p.page, p.slot});
  }
  return inRowRoot(kRootBlobInline, links, 0, static_cast<std::uint32_t>(blobId >> 16));
}

void StreamLobWriter::finish() { writeOpen(); }

}  // namespace synth
