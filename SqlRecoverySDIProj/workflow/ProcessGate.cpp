#include "workflow/ProcessGate.h"

ProcessGate::~ProcessGate() { waitIdle(); }

void ProcessGate::waitIdle() {
  std::thread previous;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previous = std::move(worker_);
  }
  if (previous.joinable() && previous.get_id() != std::this_thread::get_id())
    previous.join();
  else if (previous.joinable())
    previous.detach();
}

void ProcessGate::start(std::function<void()> work) {
  waitIdle();
  std::lock_guard<std::mutex> lock(mutex_);
  worker_ = std::thread(std::move(work));
}

void ProcessGate::runHere(const std::function<void()>& work) {
  waitIdle();
  work();
}
