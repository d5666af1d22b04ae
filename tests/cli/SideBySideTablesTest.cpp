// Tables read side by side are finished in table order, with the damage of
// each table added in that order, however the reads overlap; a finish that
// says stop, a stop flag and a read that throws end the run cleanly.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cli/SideBySideTables.h"
#include "engine/DamageReport.h"

namespace {

DamageEntry entryOf(std::size_t table, int slot) {
  DamageEntry e;
  e.kind = DamageKind::RecordMalformed;
  e.page = static_cast<std::int32_t>(table);
  e.slot = slot;
  return e;
}

// Waits (bounded, so a broken run fails instead of hanging) until flag is set.
bool waitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < 5000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag.load();
}

// Table 0's read waits until table 1's read is over, so table 1 is read
// (and reports its damage) first; the run still finishes 0, 1, 2 and the
// report lists table 0's entries first.
TEST(SideBySideTablesTest, TablesFinishInOrderWhateverOrderTheyAreReadIn) {
  std::atomic<bool> secondRead{false};
  bool firstWaited = false;
  std::vector<std::size_t> finished;
  std::vector<std::size_t> prepared;
  std::int64_t lastRows = -1;
  SideBySideTables run;
  // Called under the run's lock, in table order.
  run.prepare = [&](std::size_t index) { prepared.push_back(index); };
  run.read = [&](std::size_t index, DamageSink* damage, std::atomic<std::int64_t>& rows) {
    if (index == 0) firstWaited = waitFor(secondRead);
    damage->report(entryOf(index, 1));
    damage->report(entryOf(index, 2));
    rows.store(static_cast<std::int64_t>(10 * (index + 1)));
    if (index == 1) secondRead.store(true);
    return true;
  };
  run.finish = [&](std::size_t index, bool written) {
    EXPECT_TRUE(written);
    finished.push_back(index);
    return true;
  };
  run.progress = [&](std::size_t, std::int64_t rows) {
    EXPECT_GE(rows, lastRows);
    lastRows = rows;
  };
  DamageReport damage;
  std::atomic<std::uint8_t> stop{0};
  EXPECT_EQ(run.run(3, 2, stop, &damage), 3u);
  EXPECT_TRUE(firstWaited);
  EXPECT_EQ(finished, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(prepared, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(lastRows, 60);
  std::vector<std::pair<std::int32_t, std::int32_t>> order;
  for (const DamageEntry& e : damage.entries()) order.emplace_back(e.page, e.slot);
  EXPECT_EQ(order,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}));
}

// A finish that says stop, a set stop flag, or a read that throws: no table
// is finished after, the unread ones are not read, and every worker is
// joined before run returns (the counters outlive nothing).
TEST(SideBySideTablesTest, EndsEarlyOnAStopAFailedTableOrAThrow) {
  struct Case {
    const char* what;
    std::size_t endsAt;  // the last table finished
    bool stopFlag;       // set by read of that table, instead of finish saying stop
    bool throws;         // that table's read throws (finished as not written)
  };
  for (const Case& c : {Case{"finish says stop", 1, false, false}, Case{"stop flag", 1, true, false},
                        Case{"read throws", 2, false, true}}) {
    SCOPED_TRACE(c.what);
    std::atomic<int> reads{0};
    std::vector<std::pair<std::size_t, bool>> finished;
    std::atomic<std::uint8_t> stop{0};
    // Reads after the last table wait for the stop, so the workers cannot
    // run through every table before it.
    std::atomic<bool> stopped{false};
    SideBySideTables run;
    run.read = [&](std::size_t index, DamageSink* damage, std::atomic<std::int64_t>&) -> bool {
      EXPECT_EQ(damage, nullptr);
      ++reads;
      if (index > c.endsAt && !c.throws) waitFor(stopped);
      if (index == c.endsAt && c.stopFlag) {
        stop.store(1);
        stopped.store(true);
      }
      if (index == c.endsAt && c.throws) throw std::runtime_error("out of memory");
      return true;
    };
    run.finish = [&](std::size_t index, bool written) {
      finished.emplace_back(index, written);
      if (c.throws || c.stopFlag || index != c.endsAt) return true;
      stopped.store(true);
      return false;
    };
    const std::size_t done = run.run(20, 2, stop, nullptr);
    if (c.throws) {
      // A table that could not be written is finished as such; the run goes
      // on when its finish says so.
      EXPECT_EQ(done, 20u);
      ASSERT_GT(finished.size(), c.endsAt);
      EXPECT_FALSE(finished[c.endsAt].second);
      continue;
    }
    ASSERT_GE(finished.size(), c.endsAt + 1);
    for (std::size_t i = 0; i < finished.size(); ++i) EXPECT_EQ(finished[i].first, i);
    // After a finish that says stop, none; after the stop flag, the tables
    // the workers had taken (their files are whole) but none started later.
    if (!c.stopFlag) {
      EXPECT_EQ(finished.size(), c.endsAt + 1);
    }
    EXPECT_LE(reads.load(), static_cast<int>(c.endsAt) + 3);
    EXPECT_EQ(done, finished.size());
  }
}

}  // namespace
