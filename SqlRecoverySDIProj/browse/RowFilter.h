#pragma once
// The filter over the records page on screen: which rows hold a text in any
// of their fields, ignoring letter case, so a person can find a customer or
// an order among the thousand rows of a page without saving it first.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct RowFilterResult {
  // One per row: true when the row holds the text (every row for an empty
  // text).
  std::vector<bool> matches;
  std::size_t matchCount = 0;
};

// text with its letters case folded (unit by unit), for matching.
std::u16string foldedText(std::u16string_view text);
// Whether text holds needle, letter case aside; needle already folded.
bool containsFolded(std::u16string_view text, std::u16string_view foldedNeedle);

RowFilterResult filterRows(const std::vector<std::vector<std::u16string>>& rows, std::u16string_view text);
