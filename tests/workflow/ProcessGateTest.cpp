#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "workflow/ProcessGate.h"

namespace {

// A stopped worker may still be running; the next operation must not start
// before it has ended.
TEST(ProcessGateTest, NextOperationWaitsForPreviousWorker) {
  ProcessGate gate;
  std::atomic<bool> firstEnded{false};
  std::atomic<bool> secondSawFirstEnded{false};
  gate.start([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    firstEnded = true;
  });
  gate.start([&] { secondSawFirstEnded = firstEnded.load(); });
  gate.waitIdle();
  EXPECT_TRUE(secondSawFirstEnded);
}

TEST(ProcessGateTest, RunHereAlsoWaitsAndRunsOnCaller) {
  ProcessGate gate;
  std::vector<int> order;
  std::mutex m;
  gate.start([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> lock(m);
    order.push_back(1);
  });
  auto caller = std::this_thread::get_id();
  std::thread::id ranOn;
  gate.runHere([&] {
    ranOn = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(m);
    order.push_back(2);
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(ranOn, caller);
}

}  // namespace
