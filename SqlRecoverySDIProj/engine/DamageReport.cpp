#include "engine/DamageReport.h"

#include <array>

namespace {

constexpr std::array<std::string_view, kDamageKindCount> kNames = {
    "page-unreadable",
    "header-out-of-range",
    "checksum-mismatch",
    "slot-outside-page",
    "record-malformed",
    "forwarding-target-unreadable",
    "large-value-incomplete",
    "xml-value-incomplete",
    "chain-cut",
    "loop-cut",
    "other-unit-skipped",
    "stale-copy-skipped",
    "tail-torn",
    "header-ids-disagree",
    "pages-from-sweep",
    "columns-unknown",
    "catalog-rows-disagree",
    "suspect-page-row",
    "backup-incomplete",
    "backup-damaged",
};

// Tabs and line ends inside a detail would break the one-entry-a-line files.
std::string oneLine(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string orEmpty(std::int64_t value, std::int64_t unknown) {
  return value == unknown ? std::string() : std::to_string(value);
}

}  // namespace

std::string_view damageKindName(DamageKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kNames.size() ? kNames[i] : std::string_view("unknown");
}

void DamageContext::report(const DamageEntry& entry) {
  if (target_ == nullptr) return;
  DamageEntry e = entry;
  if (e.objectId == 0) e.objectId = objectId_;
  if (e.indexId < 0) e.indexId = indexId_;
  target_->report(e);
}

void DamageReport::report(const DamageEntry& entry) {
  const Key key{static_cast<int>(entry.kind), entry.fileId, entry.page, entry.slot, entry.objectId};
  if (!seen_.insert(key).second) return;
  entries_.push_back(entry);
}

std::size_t DamageReport::count(DamageKind kind) const {
  std::size_t n = 0;
  for (const DamageEntry& e : entries_)
    if (e.kind == kind) ++n;
  return n;
}

std::size_t DamageReport::pagesWith(DamageKind kind) const {
  std::set<std::pair<std::int16_t, std::int32_t>> pages;
  for (const DamageEntry& e : entries_)
    if (e.kind == kind) pages.insert({e.fileId, e.page});
  return pages.size();
}

std::vector<DamageEntry> DamageReport::entriesOf(std::int32_t objectId) const {
  std::vector<DamageEntry> out;
  for (const DamageEntry& e : entries_)
    if (e.objectId == objectId) out.push_back(e);
  return out;
}

namespace {
bool isRecordKind(DamageKind k) {
  return k == DamageKind::SlotOutsidePage || k == DamageKind::RecordMalformed ||
         k == DamageKind::ForwardingTargetUnreadable;
}
bool isValueKind(DamageKind k) { return k == DamageKind::LargeValueIncomplete || k == DamageKind::XmlValueIncomplete; }
bool isSkippedPageKind(DamageKind k) {
  return k == DamageKind::PageUnreadable || k == DamageKind::HeaderOutOfRange || k == DamageKind::ChainCut ||
         k == DamageKind::OtherUnitSkipped || k == DamageKind::StaleCopySkipped || k == DamageKind::TailTorn;
}
}  // namespace

std::size_t DamageReport::recordsSkipped() const {
  std::size_t n = 0;
  for (const DamageEntry& e : entries_)
    if (isRecordKind(e.kind)) ++n;
  return n;
}

std::size_t DamageReport::valuesIncomplete() const {
  std::size_t n = 0;
  for (const DamageEntry& e : entries_)
    if (isValueKind(e.kind)) ++n;
  return n;
}

std::size_t DamageReport::pagesSkippedOf(std::int32_t objectId) const {
  std::set<std::pair<std::int16_t, std::int32_t>> pages;
  for (const DamageEntry& e : entries_)
    if (e.objectId == objectId && isSkippedPageKind(e.kind)) pages.insert({e.fileId, e.page});
  return pages.size();
}

void DamageReport::forwardTo(DamageSink* target) const {
  if (target == nullptr) return;
  for (const DamageEntry& e : entries_) target->report(e);
}

std::string DamageReport::summaryLine() const {
  if (entries_.empty()) return {};
  std::string kinds;
  for (int k = 0; k < kDamageKindCount; ++k) {
    const std::size_t n = count(static_cast<DamageKind>(k));
    if (n == 0) continue;
    if (!kinds.empty()) kinds += ", ";
    kinds += std::string(damageKindName(static_cast<DamageKind>(k))) + " " + std::to_string(n);
  }
  return "Damage skipped: " + std::to_string(recordsSkipped()) + " records, " + std::to_string(valuesIncomplete()) +
         " values incomplete; entries by kind: " + kinds + " (the report command lists them)";
}

std::string DamageReport::toTsv() const {
  std::string out = "kind\tfile\tpage\tslot\tobject\tindex\toffset\tdetail\n";
  for (const DamageEntry& e : entries_) {
    out += damageKindName(e.kind);
    out += '\t' + std::to_string(e.fileId);
    out += '\t' + orEmpty(e.page, -1);
    out += '\t' + orEmpty(e.slot, -1);
    out += '\t' + orEmpty(e.objectId, 0);
    out += '\t' + orEmpty(e.indexId, -1);
    out += '\t' + orEmpty(e.byteOffset, -1);
    out += '\t' + oneLine(e.detail) + '\n';
  }
  return out;
}
