#pragma once
// The one place that decides which pages hold a table's rows and in what
// order: the next-page chain of a clustered index (cut where a link leads to
// a page of another unit, or one the unit's IAM does not allocate, and
// continued through the unit's IAM pages when it is cut), the IAM pages of a
// heap, every page the sweep found (advanced mode, and standard mode when
// the catalog cannot say where the pages are), and the guarded chain of the
// 7.0/2000 layout with its filter of stale page copies. Every reader of rows (the exports,
// the command line, the records view) walks through it, so a rule about
// pages is made, and mended, once.
//
// Pages are handed out one at a time as they are read, each at most once.
// What is skipped on the way goes to the damage sink.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/TableDefinition.h"
#include "engine/CPage_Header.h"
#include "engine/DamageReport.h"
#include "engine/PageReadAhead.h"
#include "engine/PageRef.h"
#include "engine/PageSet.h"

class DamageSink;
class DatabaseFile;

enum class WalkKind { None, Chain, Iam, PageList, Legacy };

// Who walks. The records view and the row readers differ in which walks
// they try: for a later-layout table whose unit names no IAM page the
// records view still shows what the sweep found for it, while the row
// readers (exports, command line) take such a unit, and a table without a
// rowset, as holding no rows, so that an export never writes rows no
// allocation structure vouches for.
enum class WalkFor { Rows, RecordsView };

// One way to walk: a kind and the page it starts from.
struct WalkStep {
  WalkKind kind = WalkKind::None;
  PageRef start;
};

// A data page of the table, read: its address, decoded header and raw bytes
// (torn bits not yet repaired).
struct WalkedPage {
  PageRef ref;
  CPage_Header header;
  std::vector<std::uint8_t> raw;
};

using WalkedPageVisitor = std::function<void(WalkedPage& page)>;

class TablePageWalker {
 public:
  TablePageWalker(const DatabaseFile& file, const TableDefinition& table, bool legacyLayout,
                  const std::atomic<std::uint8_t>& stopRequested, DamageSink* damage = nullptr);

  // The ways to try, in order, for the mode and layout. Whether a later one
  // is tried is the caller's choice: the row readers go on when a step could
  // not run at all, the records view when a step gave the grid nothing.
  std::vector<WalkStep> steps(bool advancedMode, WalkFor purpose) const;

  // Walks one step. False when it could not start (its first page or IAM
  // page could not be read).
  bool walk(const WalkStep& step, const WalkedPageVisitor& visit);

  // The pages one step reaches, without keeping their bytes.
  std::vector<PageRef> pagesOf(const WalkStep& step);

  // A page of its file: number above 0 and below the file's page count.
  bool usable(const PageRef& ref) const;
  // Whether a page header names the table's own in-row allocation unit.
  bool belongsToTable(const CPage_Header& header) const;

  std::int64_t pagesRead = 0;
  // The last chain walked ended before its last page.
  bool chainCut = false;

 private:
  using PageKey = std::pair<std::int16_t, std::int32_t>;
  enum class Check { None, Unit, UnitAndLinks };

  bool stopped() const { return stopRequested_.load() != 0; }
  std::int64_t pageCountOf(std::int16_t fileId) const;
  // Reads a page; reports it when it cannot be read or its bytes fail the
  // page's checksum or torn bits.
  bool read(const PageRef& ref, WalkedPage& out);
  // Hands a read page to the visitor when it is a data page of the table
  // (by the check) that was not handed out before.
  void offer(WalkedPage& page, Check check, const WalkedPageVisitor& visit);
  // Reads and offers.
  void readAndOffer(const PageRef& ref, Check check, const WalkedPageVisitor& visit);

  bool walkChain(const PageRef& start, const WalkedPageVisitor& visit);
  // Why a page reached by a next-page link is not the table's (empty when it
  // is): its header names another unit than the table's and the chain's
  // first page, or the unit's IAM, which lists the first page, does not
  // list it.
  std::string linkedPageRefused(const WalkedPage& page, const CPage_Header& startHeader, const PageRef& start);
  bool walkIam(const PageRef& firstIam, Check extentCheck, const WalkedPageVisitor& visit);
  void walkPageList(const WalkedPageVisitor& visit);
  void walkLegacyChain(const PageRef& start, const WalkedPageVisitor& visit);
  bool linksSane(const CPage_Header& header) const;
  bool pfsSaysAllocated(const PageRef& ref);
  void report(DamageKind kind, const PageRef& ref, std::string detail) const;

  const DatabaseFile& file_;
  // The walk's pages read ahead: chains and extents mostly ascend.
  PageReadAhead ahead_;
  const TableDefinition& table_;
  bool legacyLayout_;
  const std::atomic<std::uint8_t>& stopRequested_;
  DamageSink* damage_;
  PageSet newPageSet() const;

  PageSet delivered_;
  std::map<PageKey, std::vector<std::uint8_t>> pfsPages_;
  // The pages the table's unit's IAM chain allocates (read when a chain
  // first needs them) and whether any IAM page of it could be read.
  std::optional<PageSet> unitIam_;
  bool unitIamRead_ = false;
};
