#pragma once
// A text page (text mix or text tree) read for one large-value lookup: one
// TextRecord per slot. Lives only for the lookup that read it.

#include <cstdint>
#include <vector>

#include "engine/RecordPage.h"
#include "engine/TextRecord.h"

class TextMixPage : public RecordPage {
 public:
  explicit TextMixPage(std::vector<std::uint8_t> buffer);
  ~TextMixPage() override;

  // Whether the header names a text page (types 3 and 4); other pages hold
  // no large-value records.
  bool isTextPage() const;
  // The record of a slot, or nothing (slot out of range, offset past the
  // page).
  const TextRecord* textRecord(std::size_t slot) const;
};
