#include "cli/SideBySideTables.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/DamageReport.h"

namespace {

struct TableSlot {
  DamageReport damage;
  std::atomic<std::int64_t> rows{0};
  // Guarded by the run's mutex.
  bool written = false;
  bool done = false;
};

}  // namespace

std::size_t SideBySideTables::run(std::size_t count, int workers, const std::atomic<std::uint8_t>& stop,
                                  DamageReport* damage) const {
  std::deque<TableSlot> slots(count);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;  // the next table a worker takes
  bool over = false;     // no further table starts

  auto work = [&] {
    for (;;) {
      std::size_t index = 0;
      bool prepared = true;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (over || next == count || stop.load() != 0) return;
        index = next++;
        if (prepare) {
          try {
            prepare(index);
          } catch (const std::exception&) {
            prepared = false;
          }
        }
      }
      TableSlot& slot = slots[index];
      bool written = false;
      try {
        written = prepared && read(index, damage != nullptr ? &slot.damage : nullptr, slot.rows);
      } catch (const std::exception&) {
        // Out of memory while formatting: the table counts as not written.
        written = false;
      }
      std::lock_guard<std::mutex> lock(mutex);
      slot.written = written;
      slot.done = true;
      changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  // However the calling thread leaves, no table starts after it and the
  // workers are joined (a thread left running would end the program).
  auto endAll = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      over = true;
    }
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  };
  struct JoinAll {
    decltype(endAll)& now;
    ~JoinAll() { now(); }
  } joinAll{endAll};

  int n = workers > 0 ? workers : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 2);
  n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), count));
  for (int i = 0; i < n; ++i) threads.emplace_back(work);

  std::size_t finished = 0;
  std::int64_t rowsBefore = 0;
  // The rows of the tables finished and of those taken after them; the
  // caller holds the lock.
  auto rowsSoFar = [&](std::size_t from) {
    std::int64_t rows = rowsBefore;
    for (std::size_t i = from; i < next; ++i) rows += slots[i].rows.load(std::memory_order_relaxed);
    return rows;
  };
  for (std::size_t index = 0; index < count; ++index) {
    TableSlot& slot = slots[index];
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (!slot.done) {
        // Not taken and never to be: the run was stopped.
        if (index >= next && (over || stop.load() != 0)) break;
        changed.wait_for(lock, std::chrono::milliseconds(100));
        if (progress) {
          const std::int64_t rows = rowsSoFar(index);
          lock.unlock();
          progress(finished, rows);
          lock.lock();
        }
      }
      if (!slot.done) break;
    }
    if (damage != nullptr) slot.damage.forwardTo(damage);
    slot.damage = DamageReport();
    rowsBefore += slot.rows.load(std::memory_order_relaxed);
    ++finished;
    const bool goOn = finish(index, slot.written);
    if (progress) {
      std::unique_lock<std::mutex> lock(mutex);
      const std::int64_t rows = rowsSoFar(index + 1);
      lock.unlock();
      progress(finished, rows);
    }
    if (!goOn) break;
  }
  endAll();
  return finished;
}
