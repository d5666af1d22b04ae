#include "browse/RowFilter.h"

#include <unicode/uchar.h>

#include <algorithm>

// Case folded unit by unit: letters outside the basic plane keep their case,
// which costs nothing a search of names and values needs.
std::u16string foldedText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = static_cast<char16_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
  return out;
}

bool containsFolded(std::u16string_view text, std::u16string_view foldedNeedle) {
  return text.size() >= foldedNeedle.size() && foldedText(text).find(foldedNeedle) != std::u16string::npos;
}

RowFilterResult filterRows(const std::vector<std::vector<std::u16string>>& rows, std::u16string_view text) {
  RowFilterResult result;
  result.matches.assign(rows.size(), true);
  if (text.empty()) {
    result.matchCount = rows.size();
    return result;
  }
  const std::u16string needle = foldedText(text);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool hit = std::any_of(rows[r].begin(), rows[r].end(),
                                 [&](const std::u16string& field) { return containsFolded(field, needle); });
    result.matches[r] = hit;
    result.matchCount += hit ? 1 : 0;
  }
  return result;
}
