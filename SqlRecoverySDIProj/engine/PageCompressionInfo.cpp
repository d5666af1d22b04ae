#include "engine/PageCompressionInfo.h"

#include "engine/PageGeometry.h"
#include "engine/RecordFormat.h"

namespace {

// The prefix value of every anchor column, one per CD slot.
std::vector<AnchorValue> anchorValuesOf(const CRecord& anchor) {
  std::vector<AnchorValue> values;
  const ByteView shortData = anchor.fixedData ? ByteView(*anchor.fixedData) : ByteView();
  std::size_t cursor = 0;
  std::size_t longIndex = 0;
  for (std::uint8_t code : anchor.cdCodes) {
    AnchorValue v;
    if (code == cdcode::kEmpty) {
      v.length = AnchorValue::kEmpty;
    } else if (code == cdcode::kLong) {
      if (longIndex < anchor.varColumns.size() && anchor.varColumns[longIndex].data) {
        v.bytes = *anchor.varColumns[longIndex].data;
        v.length = int(v.bytes.size());
        v.isComplex = anchor.varColumns[longIndex].isComplex != 0;
      }
      ++longIndex;
    } else if (const int n = cdcode::shortBytes(code); n > 0) {
      auto bytes = shortData.bytes(cursor, std::size_t(n));
      cursor += std::size_t(n);
      // An anchor refers to no dictionary: a code 12 there is damage and
      // leaves the column unencoded, like a damaged value.
      if (bytes && code != cdcode::kDictionary) {
        v.bytes = std::move(*bytes);
        v.length = n;
      }
    }
    // Codes 0 and 11 (a bit column has no prefix): not prefix-encoded.
    values.push_back(std::move(v));
  }
  return values;
}

}  // namespace

PageCompressionInfo PageCompressionInfo::read(ByteView page, const CPage_Header& header,
                                              const RecordReadOptions& options, const RecordPage* owner) {
  PageCompressionInfo ci;
  if ((header.typeFlagBits & page::kTypeFlagCompressed) == 0 || options.legacyLayout) return ci;
  const auto flags = page.u8(kStart);
  if (!flags) return ci;
  ci.ciHeader = *flags;
  ci.hasAnchor = (*flags & kHasAnchor) != 0;
  ci.hasDictionary = (*flags & kHasDictionary) != 0;
  ci.pageModCount = page.u16Or(kStart + 1);
  // The dictionary-offset field exists only on pages with a dictionary.
  std::size_t anchorStart = 0;
  if (ci.hasDictionary) {
    ci.dictionaryOffset = page.u16Or(kStart + 3);
    ci.ciSize = page.u16Or(kStart + 5);
    anchorStart = 7;
  } else {
    ci.ciSize = page.u16Or(kStart + 3);
    anchorStart = 5;
  }
  if (ci.ciSize == 0 || !page.contains(kStart, ci.ciSize)) return ci;
  ci.present = true;
  const ByteView info = *page.sub(kStart, ci.ciSize);

  if (ci.hasAnchor) {
    // The anchor ends where the dictionary starts, or with the CI.
    const std::size_t anchorEnd =
        ci.hasDictionary && ci.dictionaryOffset > anchorStart && ci.dictionaryOffset <= ci.ciSize ? ci.dictionaryOffset
                                                                                                  : ci.ciSize;
    if (anchorEnd > anchorStart) {
      ci.anchorRecord = CPrimaryRecord::parseAnchor(info.tail(anchorStart), int(anchorEnd - anchorStart), owner);
      if (ci.anchorRecord->isBad) {
        ci.anchorRecord.reset();
      } else {
        ci.anchorValues = anchorValuesOf(*ci.anchorRecord);
      }
    }
  }

  if (ci.hasDictionary && ci.dictionaryOffset > 0 && ci.dictionaryOffset < ci.ciSize) {
    const ByteView dictionary = info.tail(ci.dictionaryOffset);
    const std::size_t count = dictionary.u16Or(0);
    // Every entry needs its 2-byte offset inside the CI.
    if (count > 0 && 2 + 2 * count <= dictionary.size()) {
      std::size_t previous = 2 + 2 * count;
      ci.dictionaryOffsets.reserve(count);
      ci.dictionaryEntries.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        if (options.stopped()) break;
        const std::uint16_t end = dictionary.u16Or(2 + 2 * i);
        ci.dictionaryOffsets.push_back(end);
        DictionaryEntry entry;
        if (end >= previous) {
          if (auto bytes = dictionary.bytes(previous, end - previous)) {
            entry.bytes = std::move(*bytes);
            entry.valid = true;
          }
          previous = end;
        }
        ci.dictionaryEntries.push_back(std::move(entry));
      }
    }
  }
  return ci;
}
