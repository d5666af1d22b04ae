#include "rows/PageRowsPipeline.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct PageRows {
  PageRef page;
  std::vector<MaterializedRow> rows;
};

// The pages between the worker and the consumer, oldest first.
class PageQueue {
 public:
  explicit PageQueue(std::size_t depth) : depth_(depth == 0 ? 1 : depth) {}

  // Waits for room unless the consumer has gone; false when it has.
  bool push(PageRows page) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return pages_.size() < depth_ || closed_; });
    if (closed_) return false;
    pages_.push_back(std::move(page));
    ready_.notify_one();
    return true;
  }
  // The next page, or nothing once the worker is done and all are taken.
  bool pop(PageRows& page) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return !pages_.empty() || finished_; });
    if (pages_.empty()) return false;
    page = std::move(pages_.front());
    pages_.pop_front();
    room_.notify_one();
    return true;
  }
  void finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    ready_.notify_all();
  }
  // A consumed page's rows handed back, so the worker reads the next pages
  // into storage it has already allocated (and frees none of it here).
  void recycle(std::vector<MaterializedRow> rows) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.size() <= depth_) spares_.push_back(std::move(rows));
  }
  // A spare vector of rows, or an empty one.
  std::vector<MaterializedRow> spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) return {};
    std::vector<MaterializedRow> rows = std::move(spares_.back());
    spares_.pop_back();
    return rows;
  }
  // The consumer takes no more pages: a waiting worker goes on without.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    pages_.clear();
    room_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable ready_;
  std::deque<PageRows> pages_;
  std::vector<std::vector<MaterializedRow>> spares_;
  std::size_t depth_;
  bool finished_ = false;
  bool closed_ = false;
};

}  // namespace

PageRowsPipeline::PageRowsPipeline(TablePageWalk& walk, const std::atomic<std::uint8_t>& stop, std::size_t depth)
    : walk_(walk), stop_(stop), depth_(depth) {}

WalkKind PageRowsPipeline::run(const PageRowsConsumer& consumer) { return runWith(consumer, std::nullopt); }

WalkKind PageRowsPipeline::run(const PageRowsConsumer& consumer, bool advancedMode) {
  return runWith(consumer, advancedMode);
}

WalkKind PageRowsPipeline::runWith(const PageRowsConsumer& consumer, std::optional<bool> advancedMode) {
  PageQueue queue(depth_);
  WalkKind kind = WalkKind::None;
  std::thread worker([&] {
    const PageRowsConsumer hand = [&](const PageRef& page, std::vector<MaterializedRow>& rows) {
      queue.push(PageRows{page, std::move(rows)});
      rows = queue.spare();
    };
    kind = advancedMode ? walk_.run(hand, *advancedMode) : walk_.run(hand);
    queue.finish();
  });
  // However the consumer leaves (a throw included), the worker is released
  // from a full queue and joined: a thread still running at the end of
  // this scope would end the program.
  struct Join {
    PageQueue& queue;
    std::thread& worker;
    void now() {
      if (!worker.joinable()) return;
      queue.close();
      worker.join();
    }
    ~Join() { now(); }
  } join{queue, worker};
  PageRows next;
  while (queue.pop(next)) {
    if (stop_.load() != 0) break;
    consumer(next.page, next.rows);
    queue.recycle(std::move(next.rows));
  }
  // The walk's result is read once the worker is done with it.
  join.now();
  return kind;
}
