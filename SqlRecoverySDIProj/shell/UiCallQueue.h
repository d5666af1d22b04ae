#pragma once
// Carries the workers' requests (output lines, caption, progress, boxes, tree
// and grid redraws) to the UI thread, where they run in the order sent while
// the sending worker waits ("the sender waits"). A worker never touches a
// widget itself.
//
// The UI thread, in turn, sometimes has to wait for a worker: every new
// operation first joins the previous worker, which may be stopped but still
// ending. A worker blocked on a request that the UI thread cannot run while
// it joins would never end. whileWaitingForWorkers is the way out: during
// it, every pending and open request releases its sender at once (its work
// still runs on the UI thread, later and in order), so a join always ends.

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class UiCallQueue : public QObject {
  Q_OBJECT

 public:
  // Ends a request: the sender may go on (with the answer of a question).
  using Answer = std::function<void(bool)>;

  explicit UiCallQueue(QObject* parent = nullptr);
  ~UiCallQueue() override;

  bool onUiThread() const;

  // Runs work on the UI thread; returns when it has run (on the UI thread:
  // runs it at once).
  void call(std::function<void()> work);
  // Runs work on the UI thread; the sender waits until work calls its
  // Answer, which may happen later (a box: when it is closed). fallback is
  // the answer of a sender released before that.
  bool ask(std::function<void(Answer)> work, bool fallback);

  // On the UI thread: runs fn, which may wait for a worker, with no worker
  // waiting for the UI thread meanwhile. Requests queued before fn run
  // before it, requests sent during it run after it.
  void whileWaitingForWorkers(const std::function<void()>& fn);
  // Runs the queued requests now (UI thread).
  void drain();
  // Requests queued and not yet run.
  std::size_t pending() const;

  // Called on the UI thread after each request from a worker has run.
  std::function<void()> afterRequest;

 private:
  struct Request {
    std::function<void(Answer)> work;
    bool finished = false;
    bool released = false;
    bool answer = false;
  };
  // Shared with the Answer callbacks of open boxes, which may outlive the
  // queue.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Request>> queued;
    std::vector<std::shared_ptr<Request>> open;
    int waiting = 0;
    bool closed = false;
    void releaseAll();
  };

  std::shared_ptr<State> state_;
};
