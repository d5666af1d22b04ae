#include "catalog/SystemPageReclaim.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/SystemRecord.h"
#include "common/ByteView.h"
#include "engine/CPage.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/IamPage.h"
#include "engine/PageGeometry.h"
#include "engine/SystemObjects.h"

namespace {

using PageKey = std::pair<std::int16_t, std::int32_t>;

PageKey keyOf(const PageRef& ref) { return {ref.fileId, ref.pageNumber}; }

// The fixed-data lengths of the records of a page that parse as catalog
// rows; nothing when the page cannot be read or is no data page.
struct PageRows {
  CPage_Header header;
  std::vector<std::size_t> fixedLengths;
};

std::optional<PageRows> readPageRows(const DatabaseFile& file, const PageRef& ref) {
  auto raw = file.readRawPage(ref, PageZero::Allowed);
  if (!raw) return std::nullopt;
  CPage page(std::move(*raw));
  if (!page.headerValid) return std::nullopt;
  PageRows rows;
  rows.header = page.header;
  if (page.header.type != page::kTypeData) return rows;
  const ByteView view = page.view();
  for (std::size_t j = 0; j < page.slots.size(); ++j)
    if (auto rec = parseSystemRecord(view, page.slots.offsets[j])) rows.fixedLengths.push_back(rec->fixed.size());
  return rows;
}

// A page header that files the page under one of the system tables.
bool filedAsSystemPage(const CPage_Header& h) {
  return h.indexId <= 1 && systemobjects::contains(systemobjects::kPrimary, h.objectId);
}

// Whether the records of a page have the shape of the table's rows: the
// fixed-data lengths the table's own pages show, or, when none of its pages
// was filed, one length on the whole page that the header's minimum record
// length does not exceed.
bool rowsAgree(const PageRows& rows, const std::set<std::size_t>& tableLengths) {
  if (rows.fixedLengths.empty()) return false;
  if (!tableLengths.empty())
    return std::all_of(rows.fixedLengths.begin(), rows.fixedLengths.end(),
                       [&](std::size_t n) { return tableLengths.count(n) != 0; });
  const std::size_t first = rows.fixedLengths.front();
  const bool oneLength =
      std::all_of(rows.fixedLengths.begin(), rows.fixedLengths.end(), [first](std::size_t n) { return n == first; });
  return oneLength && rows.header.minLen <= first + 4;
}

void insertInPositionOrder(std::vector<PageRef>& list, const PageRef& ref) {
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const PageRef& p) { return p.fileId == ref.fileId && p.pageNumber > ref.pageNumber; });
  if (at == list.end())
    at = std::find_if(list.begin(), list.end(), [&](const PageRef& p) { return p.fileId > ref.fileId; });
  list.insert(at, ref);
}

std::size_t reclaimFor(DatabaseFile& file, std::int32_t objectId, const std::atomic<std::uint8_t>& stop) {
  std::vector<PageRef>& filed = file.systemPages[objectId];
  std::set<PageKey> known;
  for (const PageRef& ref : filed) known.insert(keyOf(ref));

  // The table's own data pages: the lengths of their rows, and their links.
  std::set<std::size_t> lengths;
  std::deque<PageRef> linked;
  std::set<PageKey> linkedFrom;  // pages a filed page links to
  auto followLinks = [&](const CPage_Header& h) {
    for (const PageRef& next :
         {PageRef{h.prevPageFileId, h.prevPage, 0, 0}, PageRef{h.nextPageFileId, h.nextPage, 0, 0}})
      if (next.pageNumber > 0 && !known.count(keyOf(next)) && linkedFrom.insert(keyOf(next)).second)
        linked.push_back(next);
  };
  for (const PageRef& ref : filed) {
    if (stop.load()) return 0;
    if (ref.type != page::kTypeData) continue;
    auto rows = readPageRows(file, ref);
    if (!rows || rows->header.type != page::kTypeData) continue;
    lengths.insert(rows->fixedLengths.begin(), rows->fixedLengths.end());
    followLinks(rows->header);
  }

  // The pages its IAM allocates (the IAM of its heap or clustered index).
  std::set<PageKey> allocated;
  auto iams = file.iamPages.find(objectId);
  if (iams != file.iamPages.end())
    for (const PageRef& iam : iams->second)
      if (iam.fileId == 1 && iam.indexId <= 1)
        for (const PageRef& p : iamChainPages(file, iam, &stop, nullptr).pages) allocated.insert(keyOf(p));

  std::deque<PageRef> candidates = linked;
  for (const PageKey& k : allocated)
    if (!known.count(k) && !linkedFrom.count(k)) candidates.push_back(PageRef{k.first, k.second, 0, 0});

  std::size_t reclaimed = 0;
  std::set<PageKey> tried;
  while (!candidates.empty() && !stop.load()) {
    const PageRef ref = candidates.front();
    candidates.pop_front();
    if (known.count(keyOf(ref)) || !tried.insert(keyOf(ref)).second) continue;
    auto rows = readPageRows(file, ref);
    if (!rows || rows->header.type != page::kTypeData || filedAsSystemPage(rows->header)) continue;
    const CPage_Header& h = rows->header;
    const bool inChain = linkedFrom.count(keyOf(ref)) != 0 || known.count({h.prevPageFileId, h.prevPage}) != 0 ||
                         known.count({h.nextPageFileId, h.nextPage}) != 0;
    const bool inIam = allocated.count(keyOf(ref)) != 0;
    if (!(inChain || inIam)) continue;
    if (!rowsAgree(*rows, lengths) || (lengths.empty() && !inIam)) continue;

    insertInPositionOrder(filed, PageRef{ref.fileId, ref.pageNumber, page::kTypeData, h.indexId});
    known.insert(keyOf(ref));
    lengths.insert(rows->fixedLengths.begin(), rows->fixedLengths.end());
    followLinks(h);
    while (!linked.empty()) {
      candidates.push_back(linked.front());
      linked.pop_front();
    }
    ++reclaimed;

    DamageEntry e;
    e.kind = DamageKind::HeaderIdsDisagree;
    e.fileId = ref.fileId;
    e.page = ref.pageNumber;
    e.objectId = objectId;
    e.indexId = h.indexId;
    std::string where = inChain && inIam ? "linked into the chain of system table " + std::to_string(objectId) +
                                               " and allocated by its IAM"
                        : inChain ? "linked into the chain of system table " + std::to_string(objectId)
                                  : "allocated by the IAM of system table " + std::to_string(objectId);
    e.detail = "page header names object " + std::to_string(h.objectId) + " index " + std::to_string(h.indexId) +
               ", but the page is " + where + " and its " + std::to_string(rows->fixedLengths.size()) +
               " records have the table's row shape: read as the table's page";
    file.findings.report(e);
  }
  if (filed.empty()) file.systemPages.erase(objectId);
  return reclaimed;
}

}  // namespace

std::size_t reclaimSystemPages(DatabaseFile& file, std::span<const std::int32_t> objectIds,
                               const std::atomic<std::uint8_t>& stop) {
  std::size_t reclaimed = 0;
  for (std::int32_t id : objectIds) {
    if (stop.load()) break;
    reclaimed += reclaimFor(file, id, stop);
  }
  return reclaimed;
}
