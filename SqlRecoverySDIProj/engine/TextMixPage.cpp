#include "engine/TextMixPage.h"

#include "engine/PageGeometry.h"

namespace {
constexpr int kPageSize = static_cast<int>(page::kSize);
}

TextMixPage::TextMixPage(std::vector<std::uint8_t> bytes) : RecordPage(std::move(bytes)) {
  if (!headerValid) return;
  records.reserve(slotOffsets.size());
  for (std::uint16_t offset : slotOffsets) {
    if (offset < page::kHeaderSize || offset >= kPageSize) {
      records.push_back(nullptr);
      continue;
    }
    auto record = std::make_unique<TextRecord>(view(), offset, kPageSize - offset);
    record->page = this;
    records.push_back(std::move(record));
  }
}

TextMixPage::~TextMixPage() = default;

bool TextMixPage::isTextPage() const {
  return headerValid && (header.type == page::kTypeTextMix || header.type == page::kTypeTextTree);
}

const TextRecord* TextMixPage::textRecord(std::size_t slot) const {
  return static_cast<const TextRecord*>(record(slot));
}
