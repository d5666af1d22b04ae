#pragma once
// What a recovery had to skip, and where. Readers that meet damage (a page
// that cannot be read, a slot outside its page, a value whose pieces are
// missing) still go on with what they can read; each such place leaves one
// entry here, so a user can tell a complete table from one that lost rows.
// The sink is handed down with the read options, never held globally: each
// run, command or test collects its own report.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

enum class DamageKind : std::uint8_t {
  PageUnreadable,              // the page lies outside its file or cannot be read
  HeaderOutOfRange,            // header fields that cannot be right (type, links, own number)
  ChecksumMismatch,            // page checksum or torn-page bits disagree with the bytes
  SlotOutsidePage,             // a slot-array entry points outside the record area
  RecordMalformed,             // a record too short or with counts that do not fit
  ForwardingTargetUnreadable,  // a forwarding stub whose target record is gone
  LargeValueIncomplete,        // a large value assembled only in part
  XmlValueIncomplete,          // a binary xml value decoded only in part
  ChainCut,                    // a page chain ended before its last page
  LoopCut,                     // a link led back to a page already walked
  OtherUnitSkipped,            // a page reached for a table belongs to another allocation unit
  StaleCopySkipped,            // an old copy of a moved page, no longer allocated to its table
  TailTorn,                    // the file ends inside a page: that page is not read
  HeaderIdsDisagree,           // a system page whose header ids disagree with its chain, IAM and rows
  PagesFromSweep,              // the catalog cannot say where a table's pages are: the sweep's are read
  ColumnsUnknown,              // the catalog lost a table's columns: its records are shown as raw bytes
  CatalogRowsDisagree,         // a table's catalog rows disagree; the one its other rows confirm is used
  SuspectPageRow,              // a row from a page whose checksum or slot array fails: it may be garbage
  BackupIncomplete,            // a backup lacks what the database needs (a stripe, its full backup, pages)
  BackupDamaged,               // a backup's structure is damaged (a header checksum, a cut file, a chunk)
};

inline constexpr int kDamageKindCount = 20;

// Short stable names for reports and files ("page-unreadable", ...).
std::string_view damageKindName(DamageKind kind);

struct DamageEntry {
  DamageKind kind = DamageKind::PageUnreadable;
  std::int16_t fileId = 0;
  std::int32_t page = -1;
  std::int32_t slot = -1;        // -1: not known or not about one record
  std::int32_t objectId = 0;     // 0: not known
  std::int32_t indexId = -1;     // -1: not known
  std::int64_t byteOffset = -1;  // offset within the page, -1: not known
  std::string detail;
};

class DamageSink {
 public:
  virtual ~DamageSink() = default;
  virtual void report(const DamageEntry& entry) = 0;
};

// Adds what the reporting code did not know (the table being read) to each
// entry and passes it on.
class DamageContext : public DamageSink {
 public:
  DamageContext(DamageSink* target, std::int32_t objectId, std::int32_t indexId)
      : target_(target), objectId_(objectId), indexId_(indexId) {}
  void report(const DamageEntry& entry) override;

 private:
  DamageSink* target_;
  std::int32_t objectId_;
  std::int32_t indexId_;
};

// Collects entries. The same damage met twice (the records view reads a
// page again when the user pages back) is kept once.
class DamageReport : public DamageSink {
 public:
  void report(const DamageEntry& entry) override;

  const std::vector<DamageEntry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t count(DamageKind kind) const;
  // Distinct pages with at least one entry of the kind.
  std::size_t pagesWith(DamageKind kind) const;
  // Entries that name the object (0 gives those without an object).
  std::vector<DamageEntry> entriesOf(std::int32_t objectId) const;

  // Records left out (slot outside the page, malformed record, forwarding
  // target gone) and values read only in part.
  std::size_t recordsSkipped() const;
  std::size_t valuesIncomplete() const;
  // Distinct pages of the object that gave no rows because of damage
  // (unreadable, out of range, cut from a chain, another unit's, stale,
  // torn off the end of the file).
  std::size_t pagesSkippedOf(std::int32_t objectId) const;
  // One line for the end of an export: what was skipped, by kind, or empty
  // when nothing was.
  std::string summaryLine() const;

  // Passes every entry on to another sink (nothing when it is null).
  void forwardTo(DamageSink* target) const;

  // One line per entry: kind, file, page, slot, object, index, offset,
  // detail, separated by tabs (unknown fields empty), after a header line.
  std::string toTsv() const;

 private:
  using Key = std::tuple<int, std::int16_t, std::int32_t, std::int32_t, std::int32_t>;
  std::vector<DamageEntry> entries_;
  std::set<Key> seen_;
};
