#pragma once
// A table's page walk on a second thread: the walk reads, parses and
// materialises pages on a worker while the calling thread consumes the rows
// of the pages already done (formats and writes them). The consumer gets
// the pages in exactly the walk's order, each on the calling thread.
//
// Pages cross between the threads in batches of up to `batchPages` pages
// (fewer when their rows hold many megabytes of text), at most `depth`
// batches waiting: a handover that wakes the other thread costs about as
// much as materialising a page (a futex, and on a virtual machine an
// interrupt between processors), so one per page would eat the time the
// second core saves. Memory stays bounded by depth + 2 batches.
//
// What runs on the worker is the walk alone (with its damage reports); the
// consumer must not touch the walk, and the walk's counters are read after
// run returns. When the run's stop flag is set (by the consumer, say after
// enough rows), the walk ends at its next check and the pages still waiting
// are dropped, as a walk on one thread would not have read them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "rows/TablePageWalk.h"

class PageRowsPipeline {
 public:
  // stop: the run's stop flag, the one the walk watches.
  PageRowsPipeline(TablePageWalk& walk, const std::atomic<std::uint8_t>& stop, std::size_t depth = 2,
                   std::size_t batchPages = 8);

  // Runs the walk (as TablePageWalk::run) and hands each page's rows to
  // consumer on the calling thread. Returns the walk that ran. Should the
  // consumer throw, the walk is stopped and joined before the exception
  // goes on.
  WalkKind run(const PageRowsConsumer& consumer);
  // Same with the mode given by the caller.
  WalkKind run(const PageRowsConsumer& consumer, bool advancedMode);

 private:
  WalkKind runWith(const PageRowsConsumer& consumer, std::optional<bool> advancedMode);

  TablePageWalk& walk_;
  const std::atomic<std::uint8_t>& stop_;
  std::size_t depth_;
  std::size_t batchPages_;
};
