#include "shell/UiCallQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

void UiCallQueue::State::releaseAll() {
  for (auto& r : queued) r->released = true;
  for (auto& r : open) r->released = true;
  changed.notify_all();
}

UiCallQueue::UiCallQueue(QObject* parent) : QObject(parent), state_(std::make_shared<State>()) {}

UiCallQueue::~UiCallQueue() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->closed = true;
  state_->releaseAll();
  state_->queued.clear();
}

bool UiCallQueue::onUiThread() const { return QThread::currentThread() == thread(); }

void UiCallQueue::call(std::function<void()> work) {
  ask(
      [work = std::move(work)](Answer done) {
        work();
        done(true);
      },
      true);
}

bool UiCallQueue::ask(std::function<void(Answer)> work, bool fallback) {
  if (onUiThread()) {
    bool answer = fallback;
    work([&answer](bool a) { answer = a; });
    return answer;
  }
  auto request = std::make_shared<Request>();
  request->work = std::move(work);
  request->answer = fallback;
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (state_->closed) return fallback;
  if (state_->waiting > 0) request->released = true;
  state_->queued.push_back(request);
  lock.unlock();
  QMetaObject::invokeMethod(this, &UiCallQueue::drain, Qt::QueuedConnection);
  lock.lock();
  state_->changed.wait(lock, [&] { return request->finished || request->released; });
  return request->finished ? request->answer : fallback;
}

void UiCallQueue::drain() {
  for (;;) {
    std::shared_ptr<Request> request;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->queued.empty()) return;
      request = state_->queued.front();
      state_->queued.pop_front();
      state_->open.push_back(request);
    }
    std::weak_ptr<State> weak = state_;
    request->work([weak, request](bool answer) {
      std::shared_ptr<State> state = weak.lock();
      if (!state) return;
      std::lock_guard<std::mutex> lock(state->mutex);
      if (request->finished) return;
      request->answer = answer;
      request->finished = true;
      state->open.erase(std::remove(state->open.begin(), state->open.end(), request), state->open.end());
      state->changed.notify_all();
    });
    if (afterRequest) afterRequest();
  }
}

std::size_t UiCallQueue::pending() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->queued.size();
}

void UiCallQueue::whileWaitingForWorkers(const std::function<void()>& fn) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->waiting;
    state_->releaseAll();
  }
  drain();
  fn();
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    --state_->waiting;
  }
  drain();
}
