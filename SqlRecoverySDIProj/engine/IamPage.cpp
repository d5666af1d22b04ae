#include "engine/IamPage.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "common/CKelvraTarnwellProjApp.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/PageGeometry.h"
#include "engine/PageSet.h"

namespace {

PageRef pageRefAt(const ByteView& data, std::size_t offset, const PageRef& fallback) {
  auto page = data.i32(offset);
  auto fileId = data.i16(offset + 4);
  if (!page || !fileId) return fallback;
  return PageRef{*fileId, *page, 0, 0};
}

}  // namespace

IamPage::IamPage(std::vector<std::uint8_t> bytes) : ExtentAllocationMap(std::move(bytes)) {
  ByteView fixed = recordFixedData(0);
  if (fixed.empty()) return;
  headerDecoded = true;
  headerValue1 = fixed.u32Or(0);
  headerValue2 = fixed.u16Or(14);
  headerValue3 = fixed.u32Or(28);
  headerValue4 = fixed.u16Or(32);
  headerValue5 = fixed.u8Or(34);
  startPage = pageRefAt(fixed, 36, startPage);
  for (std::size_t i = 0; i < singlePages.size(); ++i) singlePages[i] = pageRefAt(fixed, 42 + 6 * i, singlePages[i]);
}

std::unique_ptr<IamPage> readIamPage(const DatabaseFile& file, const PageRef& ref) {
  auto raw = file.readRawPage(ref);
  if (!raw) return nullptr;
  return std::make_unique<IamPage>(std::move(*raw));
}

std::vector<ExtentRange> allocatedExtents(const IamPage& iam, std::int64_t extentCount) {
  // The bitmap describes the interval that starts at the header's startPage,
  // which need not be the interval the IAM page itself lies in (and may lie
  // in another file).
  std::int64_t base = 0;
  std::int16_t fileId = iam.header.pageIdFileId;
  if (iam.headerDecoded) {
    if (iam.startPage.pageNumber > 0)
      base = (static_cast<std::int64_t>(iam.startPage.pageNumber) / ExtentAllocationMap::kPagesPerInterval) *
             ExtentAllocationMap::kPagesPerInterval;
    if (iam.startPage.fileId > 0) fileId = iam.startPage.fileId;
  }
  std::vector<ExtentRange> ranges;
  std::int64_t firstExtent = base / 8;
  for (std::int32_t i = 0; i < iam.extentFlagCount && firstExtent + i < extentCount; ++i) {
    // Most of a bitmap is zero: skip it a byte at a time.
    if (i % 8 == 0 && iam.extentBits[static_cast<std::size_t>(i) / 8] == 0) {
      i += 7;
      continue;
    }
    if (!iam.extentAllocated(i)) continue;
    std::int64_t first = base + 8 * static_cast<std::int64_t>(i);
    if (first + 7 > INT32_MAX) break;
    ExtentRange r;
    r.firstPage = PageRef{fileId, static_cast<std::int32_t>(first), 0, 0};
    r.lastPage = PageRef{fileId, static_cast<std::int32_t>(first + 7), 0, 0};
    ranges.push_back(r);
  }
  return ranges;
}

namespace {

bool inside(const DatabaseFile& file, const PageRef& ref) {
  return ref.pageNumber > 0 && ref.pageNumber < file.pageCountOf(ref.fileId);
}

}  // namespace

IamChain iamChainPages(const DatabaseFile& file, const PageRef& first, const std::atomic<std::uint8_t>* stopRequested,
                       DamageSink* damage) {
  IamChain chain;
  // Pages listed so far, one bit per page of each file (only pages inside
  // their file are listed): a set node per page would cost more than the
  // list itself on a table of millions of pages.
  PageSet listed([&file](std::int16_t fileId) { return file.pageCountOf(fileId); });
  auto add = [&](const PageRef& p) {
    if (!inside(file, p) || !listed.insert(p)) return;
    chain.pages.push_back(PageRef{p.fileId, p.pageNumber, 0, 0});
  };
  auto cut = [&](DamageKind kind, const PageRef& at, const char* detail) {
    if (damage == nullptr) return;
    DamageEntry e;
    e.kind = kind;
    e.fileId = at.fileId;
    e.page = at.pageNumber;
    e.detail = detail;
    damage->report(e);
  };
  // A damaged next-page link can point back into the chain; each IAM page is
  // walked once.
  std::set<std::pair<std::int16_t, std::int32_t>> visited;
  PageRef current{first.fileId, first.pageNumber, 0, 0};
  while (current.pageNumber != 0) {
    if (stopRequested != nullptr && stopRequested->load() != 0) break;
    if (!visited.insert({current.fileId, current.pageNumber}).second) {
      cut(DamageKind::LoopCut, current, "IAM chain links back to an IAM page it walked");
      break;
    }
    auto iam = inside(file, current) ? readIamPage(file, current) : nullptr;
    if (!iam || !iam->headerValid) {
      cut(DamageKind::PageUnreadable, current, "IAM page cannot be read; the IAM chain ends here");
      break;
    }
    if (iam->header.type != page::kTypeIam) {
      cut(DamageKind::HeaderOutOfRange, current, "IAM chain reaches a page that is no IAM page");
      break;
    }
    ++chain.iamPagesRead;
    for (const PageRef& single : iam->singlePages) add(single);
    const std::int16_t extentFile = iam->startPage.fileId > 0 ? iam->startPage.fileId : current.fileId;
    for (ExtentRange range : allocatedExtents(*iam, file.pageCountOf(extentFile) / page::kPagesPerExtent))
      for (const PageRef& p : extentPages(range)) add(p);
    current = PageRef{iam->header.nextPageFileId, iam->header.nextPage, 0, 0};
  }
  return chain;
}
