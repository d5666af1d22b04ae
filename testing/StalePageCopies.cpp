#include "testing/StalePageCopies.h"

#include <algorithm>

namespace synth {

std::vector<PageBuilder> StalePageCopies::of(const std::vector<PageBuilder>& live,
                                             const std::vector<std::uint32_t>& positions) {
  std::vector<PageBuilder> out;
  std::size_t n = std::min(live.size(), positions.size());
  for (std::size_t i = 0; i < n; ++i) {
    PageBuilder p = live[i];
    PageHeaderFields& h = p.header();
    h.pageId.page = positions[i];
    // The old chain, not the live one: SQL Server wrote these links before
    // the rows moved.
    h.prevPage =
        i > 0 && live[i].header().prevPage.page != 0 ? PageAddress{positions[i - 1], h.pageId.file} : PageAddress{};
    h.nextPage =
        i + 1 < n && live[i].header().nextPage.page != 0 ? PageAddress{positions[i + 1], h.pageId.file} : PageAddress{};
    h.lsn1 = h.lsn1 > 0 ? h.lsn1 - 1 : 0;
    out.push_back(p);
  }
  return out;
}

}  // namespace synth
