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

using Batch = std::vector<PageRows>;

// A batch is handed over once it holds this much row memory even before
// its page count is reached: pages of large values (LOB text) stay few.
constexpr std::size_t kBatchBytes = std::size_t(1) << 20;

std::size_t bytesOf(const std::vector<MaterializedRow>& rows) {
  std::size_t bytes = 0;
  for (const MaterializedRow& row : rows) {
    bytes += sizeof row + row.columns.size() * sizeof(MaterializedColumn);
    for (const MaterializedColumn& c : row.columns) bytes += c.valueText.size() * sizeof(char16_t);
  }
  return bytes;
}

// The batches between the worker and the consumer, oldest first.
class BatchQueue {
 public:
  explicit BatchQueue(std::size_t depth) : depth_(depth == 0 ? 1 : depth) {}

  // Waits for room unless the consumer has gone; false when it has.
  bool push(Batch batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return batches_.size() < depth_ || closed_; });
    if (closed_) return false;
    batches_.push_back(std::move(batch));
    ready_.notify_one();
    return true;
  }
  // The next batch, or nothing once the worker is done and all are taken.
  bool pop(Batch& batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return !batches_.empty() || finished_; });
    if (batches_.empty()) return false;
    batch = std::move(batches_.front());
    batches_.pop_front();
    room_.notify_one();
    return true;
  }
  void finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    ready_.notify_all();
  }
  // A consumed batch handed back, so the worker reads the next pages into
  // row storage it has already allocated (and frees none of it here).
  void recycle(Batch batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Two spares suffice: the consumer hands back one batch at a time and
    // the worker takes one per batch it starts.
    if (spares_.size() < 2) spares_.push_back(std::move(batch));
  }
  // A spare batch (its pages' row vectors kept), or an empty one.
  Batch spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) return {};
    Batch batch = std::move(spares_.back());
    spares_.pop_back();
    return batch;
  }
  // The consumer takes no more batches: a waiting worker goes on without.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    batches_.clear();
    room_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable ready_;
  std::deque<Batch> batches_;
  std::vector<Batch> spares_;
  std::size_t depth_;
  bool finished_ = false;
  bool closed_ = false;
};

// The worker's batch being filled: each page's rows go into the slot of a
// recycled batch when there is one, so their storage is reused.
class BatchBuilder {
 public:
  BatchBuilder(BatchQueue& queue, std::size_t pages) : queue_(queue), pages_(pages == 0 ? 1 : pages) {}

  void add(const PageRef& page, std::vector<MaterializedRow>& rows) {
    if (used_ == 0) start();
    bytes_ += bytesOf(rows);
    if (used_ == batch_.size()) batch_.emplace_back();
    PageRows& slot = batch_[used_++];
    slot.page = page;
    // The page's rows go into the batch; the walk reads the next page into
    // the storage the slot held before.
    std::swap(slot.rows, rows);
    if (used_ >= pages_ || bytes_ >= kBatchBytes) flush();
  }
  // Hands the pages gathered so far to the consumer.
  void flush() {
    if (used_ == 0) return;
    batch_.resize(used_);
    used_ = 0;
    bytes_ = 0;
    queue_.push(std::move(batch_));
    batch_.clear();
  }

 private:
  void start() {
    batch_ = queue_.spare();
    bytes_ = 0;
  }

  BatchQueue& queue_;
  std::size_t pages_;
  Batch batch_;
  std::size_t used_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace

PageRowsPipeline::PageRowsPipeline(TablePageWalk& walk, const std::atomic<std::uint8_t>& stop, std::size_t depth,
                                   std::size_t batchPages)
    : walk_(walk), stop_(stop), depth_(depth), batchPages_(batchPages) {}

WalkKind PageRowsPipeline::run(const PageRowsConsumer& consumer) { return runWith(consumer, std::nullopt); }

WalkKind PageRowsPipeline::run(const PageRowsConsumer& consumer, bool advancedMode) {
  return runWith(consumer, advancedMode);
}

WalkKind PageRowsPipeline::runWith(const PageRowsConsumer& consumer, std::optional<bool> advancedMode) {
  BatchQueue queue(depth_);
  WalkKind kind = WalkKind::None;
  std::thread worker([&] {
    BatchBuilder builder(queue, batchPages_);
    const PageRowsConsumer hand = [&](const PageRef& page, std::vector<MaterializedRow>& rows) {
      builder.add(page, rows);
    };
    kind = advancedMode ? walk_.run(hand, *advancedMode) : walk_.run(hand);
    builder.flush();
    queue.finish();
  });
  // However the consumer leaves (a throw included), the worker is released
  // from a full queue and joined: a thread still running at the end of
  // this scope would end the program.
  struct Join {
    BatchQueue& queue;
    std::thread& worker;
    void now() {
      if (!worker.joinable()) return;
      queue.close();
      worker.join();
    }
    ~Join() { now(); }
  } join{queue, worker};
  Batch next;
  bool stopped = false;
  while (!stopped && queue.pop(next)) {
    for (PageRows& page : next) {
      if (stop_.load() != 0) {
        stopped = true;
        break;
      }
      consumer(page.page, page.rows);
    }
    queue.recycle(std::move(next));
    next.clear();
  }
  // The walk's result is read once the worker is done with it.
  join.now();
  return kind;
}
