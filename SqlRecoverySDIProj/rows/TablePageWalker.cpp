#include "rows/TablePageWalker.h"

#include <string>

#include "common/ByteView.h"
#include "engine/DamageReport.h"
#include "engine/DatabaseFile.h"
#include "engine/IamPage.h"
#include "engine/PageChecksum.h"
#include "engine/PageGeometry.h"

namespace {

// Allocation units minted since SQL Server 2005 put 256 or more into the
// header index id; data pages of older units (carried over from 2000)
// carry 0.
constexpr std::uint16_t kFirstMintedIndexId = 256;
// PFS: one page per 8088 pages (the first is page 1); a page's byte sits at
// 100 + its position in the interval, and 0x40 marks it allocated.
constexpr std::int32_t kPfsInterval = 8088;
constexpr std::size_t kPfsBytesAt = 100;
constexpr std::uint8_t kPfsAllocated = 0x40;

PageRef bare(const PageRef& ref) { return PageRef{ref.fileId, ref.pageNumber, 0, 0}; }

// Two headers name the same allocation unit: the same object id, and the
// same index id, or index id 0 beside an index id below 256 (data pages of
// units carried over from SQL Server 2000 keep 0 among pages that carry the
// unit's own index id).
bool sameUnit(const CPage_Header& a, const CPage_Header& b) {
  if (a.objectId != b.objectId) return false;
  if (a.indexId == b.indexId) return true;
  return (a.indexId == 0 && b.indexId < kFirstMintedIndexId) || (b.indexId == 0 && a.indexId < kFirstMintedIndexId);
}

std::string unitText(const CPage_Header& h) {
  return "object " + std::to_string(h.objectId) + " index " + std::to_string(h.indexId);
}

}  // namespace

TablePageWalker::TablePageWalker(const DatabaseFile& file, const TableDefinition& table, bool legacyLayout,
                                 const std::atomic<std::uint8_t>& stopRequested, DamageSink* damage)
    : file_(file),
      table_(table),
      legacyLayout_(legacyLayout),
      stopRequested_(stopRequested),
      damage_(damage),
      delivered_(newPageSet()) {}

PageSet TablePageWalker::newPageSet() const {
  const DatabaseFile* file = &file_;
  return PageSet([file](std::int16_t fileId) { return file->pageCountOf(fileId); });
}

std::int64_t TablePageWalker::pageCountOf(std::int16_t fileId) const { return file_.pageCountOf(fileId); }

bool TablePageWalker::usable(const PageRef& ref) const {
  return ref.pageNumber > 0 && ref.pageNumber < pageCountOf(ref.fileId);
}

bool TablePageWalker::belongsToTable(const CPage_Header& h) const {
  if (legacyLayout_) return h.objectId == table_.object.objectId && h.indexId == 0;
  const AllocUnitEntry& unit = table_.chosenAllocUnit;
  const std::uint16_t indexId = unit.pageIndexId();
  if (h.objectId != unit.pageObjectId()) return false;
  return h.indexId == indexId || (indexId < kFirstMintedIndexId && h.indexId == 0);
}

bool TablePageWalker::linksSane(const CPage_Header& h) const {
  const std::int64_t count = file_.pageCount;
  auto inside = [count](std::int32_t n) { return n >= 0 && n <= count; };
  return inside(h.prevPage) && inside(h.nextPage) && inside(h.pageId);
}

void TablePageWalker::report(DamageKind kind, const PageRef& ref, std::string detail) const {
  if (damage_ == nullptr) return;
  DamageEntry e;
  e.kind = kind;
  e.fileId = ref.fileId;
  e.page = ref.pageNumber;
  e.objectId = table_.object.objectId;
  e.detail = std::move(detail);
  damage_->report(e);
}

std::vector<WalkStep> TablePageWalker::steps(bool advancedMode, WalkFor purpose) const {
  using K = WalkKind;
  if (advancedMode) return {{K::PageList, {}}};
  const bool rows = purpose == WalkFor::Rows;
  if (legacyLayout_) {
    const LegacyIndexEntry& e = table_.legacyIndex;
    if ((rows || table_.hasRowset) && e.firstPage.pageNumber != 0) return {{K::Legacy, bare(e.firstPage)}};
    // Without first-page information: the IAM chain from sysindexes' first
    // IAM page, else from the first usable IAM page filed under the table.
    if ((rows || table_.hasRowset) && usable(e.firstIamPage)) return {{K::Iam, bare(e.firstIamPage)}};
    auto it = file_.iamPages.find(table_.object.objectId);
    if (it != file_.iamPages.end())
      for (const PageRef& ref : it->second)
        if (usable(ref)) return {{K::Iam, bare(ref)}};
    return {};
  }
  // The catalog cannot say where the table's pages are: the pages the sweep
  // found for it are all there is (the definition reports why).
  if (table_.pagesFromSweep) return {{K::PageList, {}}};
  const AllocUnitEntry& unit = table_.chosenAllocUnit;
  const PageRef first = bare(unit.firstPage);
  const PageRef firstIam = bare(unit.firstIamPage);
  if (rows) {
    // A unit that stores no page references holds no rows.
    if (!table_.hasRowset || !unit.hasPageReferences()) return {};
  } else if (firstIam.pageNumber <= 0) {
    return {{K::PageList, {}}};
  }
  std::vector<WalkStep> out;
  if (table_.rowset.rowsetIndexId == 0) {
    // A heap: its IAM chain, then its page chain.
    if (usable(firstIam)) out.push_back({K::Iam, firstIam});
    if (usable(first) || (!rows && !usable(firstIam))) out.push_back({K::Chain, first});
    return out;
  }
  // A clustered index: the leaf chain from its first page when that page is
  // the head of a data-page chain, else the IAM chain.
  if (usable(first)) {
    const auto header = file_.readPageHeader(first);
    if (header && header->type == page::kTypeData && header->prevPage == 0) out.push_back({K::Chain, first});
  }
  if (usable(firstIam)) out.push_back({K::Iam, firstIam});
  return out;
}

bool TablePageWalker::read(const PageRef& ref, WalkedPage& out) {
  out.ref = bare(ref);
  auto raw = usable(ref) ? file_.readRawPage(ref, ahead_) : std::nullopt;
  if (!raw) {
    report(DamageKind::PageUnreadable, ref, "page lies outside its file or cannot be read");
    return false;
  }
  auto header = peekPageHeader(*raw);
  if (!header) {
    report(DamageKind::PageUnreadable, ref, "page too short for its header");
    return false;
  }
  out.header = *header;
  out.raw = std::move(*raw);
  ++pagesRead;
  return true;
}

void TablePageWalker::offer(WalkedPage& page, Check check, const WalkedPageVisitor& visit) {
  const CPage_Header& h = page.header;
  if (h.type != page::kTypeData) return;
  if (check != Check::None && !belongsToTable(h)) {
    report(DamageKind::OtherUnitSkipped, page.ref,
           "data page of object " + std::to_string(h.objectId) + " index " + std::to_string(h.indexId) +
               " where the table's pages were expected");
    return;
  }
  if (check == Check::UnitAndLinks && !linksSane(h)) {
    report(DamageKind::HeaderOutOfRange, page.ref, "page links point outside the file");
    return;
  }
  // A page reached twice (listed in two places) gives its rows once.
  if (!delivered_.insert(page.ref)) return;
  switch (verifyPageProtection(ByteView(page.raw))) {
    case PageProtection::ChecksumMismatch:
      report(DamageKind::ChecksumMismatch, page.ref, "page checksum does not match its bytes");
      break;
    case PageProtection::TornMismatch:
      report(DamageKind::ChecksumMismatch, page.ref, "torn-page bits disagree between sectors");
      break;
    default:
      break;
  }
  visit(page);
}

void TablePageWalker::readAndOffer(const PageRef& ref, Check check, const WalkedPageVisitor& visit) {
  WalkedPage page;
  if (read(ref, page)) offer(page, check, visit);
}

bool TablePageWalker::walk(const WalkStep& step, const WalkedPageVisitor& visit) {
  switch (step.kind) {
    case WalkKind::PageList:
      walkPageList(visit);
      return true;
    case WalkKind::Chain: {
      const bool ran = walkChain(step.start, visit);
      // A chain cut by a damaged page would lose every row behind the cut.
      // The unit's IAM pages still name those pages, so the walk goes on
      // through them; pages the chain handed out are not handed out again.
      const PageRef firstIam = bare(table_.chosenAllocUnit.firstIamPage);
      if (ran && chainCut && !legacyLayout_ && !stopped() && usable(firstIam))
        walkIam(firstIam, Check::UnitAndLinks, visit);
      return ran;
    }
    case WalkKind::Iam:
      return walkIam(step.start, Check::UnitAndLinks, visit);
    case WalkKind::Legacy:
      walkLegacyChain(step.start, visit);
      return true;
    case WalkKind::None:
      break;
  }
  return false;
}

std::vector<PageRef> TablePageWalker::pagesOf(const WalkStep& step) {
  std::vector<PageRef> pages;
  walk(step, [&pages](WalkedPage& page) { pages.push_back(page.ref); });
  return pages;
}

bool TablePageWalker::walkChain(const PageRef& start, const WalkedPageVisitor& visit) {
  bool ran = false;
  chainCut = false;
  PageSet visited = newPageSet();
  PageRef current = bare(start);
  CPage_Header startHeader;
  while (current.pageNumber != 0 && !stopped()) {
    if (!visited.insert(current)) {
      report(DamageKind::LoopCut, current, "page chain links back to a page it walked");
      chainCut = true;
      break;
    }
    WalkedPage page;
    if (!read(current, page)) {
      report(DamageKind::ChainCut, current, "page chain cut: the next page cannot be read");
      chainCut = true;
      break;
    }
    // A page of the chain that is no data page (zeroed, overwritten) ends it
    // with links that mean nothing.
    if (page.header.type != page::kTypeData) {
      report(DamageKind::ChainCut, current,
             "page chain cut: page of type " + std::to_string(page.header.type) + " where a data page was linked");
      chainCut = true;
      if (!ran) return false;
      break;
    }
    // The first page is the one the catalog names; every page a link leads
    // to must be of the same unit, or a damaged link would hand another
    // table's rows out as this table's.
    if (ran) {
      const std::string why = linkedPageRefused(page, startHeader, bare(start));
      if (!why.empty()) {
        report(DamageKind::OtherUnitSkipped, current, "page chain cut: " + why);
        chainCut = true;
        break;
      }
    } else {
      startHeader = page.header;
    }
    ran = true;
    const PageRef next{page.header.nextPageFileId, page.header.nextPage, 0, 0};
    offer(page, Check::None, visit);
    if (next.pageNumber != 0 && !usable(next)) {
      report(DamageKind::ChainCut, current, "page chain cut: next-page link points outside the file");
      chainCut = true;
      break;
    }
    current = next;
  }
  return ran;
}

std::string TablePageWalker::linkedPageRefused(const WalkedPage& page, const CPage_Header& startHeader,
                                               const PageRef& start) {
  const CPage_Header& h = page.header;
  // Real files keep pages whose header names an older unit id than the
  // catalog's (the catalog's first page among them): a chain that starts on
  // such a page runs on pages of its start's unit.
  if (!belongsToTable(h) && !sameUnit(h, startHeader))
    return "linked page is a data page of " + unitText(h) + ", not of the table's allocation unit";
  if (!unitIam_) {
    unitIam_.emplace(newPageSet());
    const PageRef firstIam = bare(table_.chosenAllocUnit.firstIamPage);
    if (usable(firstIam)) {
      const IamChain chain = iamChainPages(file_, firstIam, &stopRequested_, nullptr);
      unitIamRead_ = chain.iamPagesRead > 0;
      for (const PageRef& p : chain.pages) unitIam_->insert(p);
    }
  }
  // The IAM speaks for the chain only where it lists the chain's first page.
  if (!unitIamRead_ || !unitIam_->contains(start)) return {};
  if (unitIam_->contains(page.ref)) return {};
  return "linked page carries the unit's ids but the unit's IAM does not allocate it";
}

bool TablePageWalker::walkIam(const PageRef& firstIam, Check extentCheck, const WalkedPageVisitor& visit) {
  const IamChain chain = iamChainPages(file_, firstIam, &stopRequested_, damage_);
  if (chain.iamPagesRead == 0) return false;
  for (const PageRef& ref : chain.pages) {
    if (stopped()) break;
    WalkedPage page;
    if (!read(ref, page)) continue;
    // Index, IAM and large-value pages share the unit's extents; a page the
    // free-space map calls allocated that is no page at all (zeroed, or a
    // type no page has) was the table's and is lost.
    if (!page::isKnownType(page.header.type) && pfsSaysAllocated(ref)) {
      report(DamageKind::HeaderOutOfRange, ref,
             "page allocated to the table holds no valid page (type " + std::to_string(page.header.type) + ")");
      continue;
    }
    offer(page, extentCheck, visit);
  }
  return true;
}

void TablePageWalker::walkPageList(const WalkedPageVisitor& visit) {
  for (const PageRef& ref : table_.tablePages) {
    if (stopped()) break;
    if (ref.fileId == 0 || ref.pageNumber == 0) continue;
    readAndOffer(ref, Check::None, visit);
  }
}

bool TablePageWalker::pfsSaysAllocated(const PageRef& ref) {
  const std::int32_t interval = ref.pageNumber / kPfsInterval;
  const PageRef pfs{ref.fileId, interval == 0 ? 1 : interval * kPfsInterval, 0, 0};
  auto it = pfsPages_.find({pfs.fileId, pfs.pageNumber});
  if (it == pfsPages_.end()) {
    auto raw = file_.readRawPage(pfs);
    it = pfsPages_.emplace(PageKey{pfs.fileId, pfs.pageNumber}, raw ? std::move(*raw) : std::vector<std::uint8_t>())
             .first;
  }
  const auto b = ByteView(it->second).u8(kPfsBytesAt + static_cast<std::size_t>(ref.pageNumber % kPfsInterval));
  return b && (*b & kPfsAllocated) != 0;
}

void TablePageWalker::walkLegacyChain(const PageRef& start, const WalkedPageVisitor& visit) {
  // The first-page chain, guarded against loops; pages of other objects on
  // it are passed over, their links still followed.
  PageSet visited = newPageSet();
  PageRef current = bare(start);
  while (current.pageNumber != 0 && !stopped()) {
    if (!visited.insert(current)) {
      report(DamageKind::LoopCut, current, "page chain links back to a page it walked");
      break;
    }
    WalkedPage page;
    if (!read(current, page)) {
      report(DamageKind::ChainCut, current, "page chain cut: the next page cannot be read");
      break;
    }
    const PageRef next{page.header.nextPageFileId, page.header.nextPage, 0, 0};
    offer(page, Check::Unit, visit);
    current = next;
  }
  // Then the listed pages the chain missed, but only those still allocated
  // to the table: old copies of moved pages keep the table's object id long
  // after they were freed, and taking them would show rows twice.
  PageSet allocated = newPageSet();
  const PageRef firstIam = bare(table_.legacyIndex.firstIamPage);
  if (usable(firstIam))
    for (const PageRef& p : iamChainPages(file_, firstIam, &stopRequested_, damage_).pages) allocated.insert(p);
  for (const PageRef& ref : table_.tablePages) {
    if (stopped()) break;
    if (ref.fileId == 0 || ref.pageNumber == 0 || visited.contains(ref)) continue;
    if (!allocated.contains(ref) && !pfsSaysAllocated(ref)) {
      report(DamageKind::StaleCopySkipped, ref, "page carries the table's id but is no longer allocated to it");
      continue;
    }
    readAndOffer(ref, Check::Unit, visit);
  }
}
