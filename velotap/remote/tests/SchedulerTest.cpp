#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <TraceCapture.h>
#include <velotap/remote/Scheduler.h>

namespace velotap {
namespace {

bool WaitFor(const std::function<bool()>& ACondition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(SchedulerTest, RunsEveryFormOfTaskInOrderAndGoesOnAfterOneThrows) {
  foundation::TTraceCapture trace;
  std::mutex mutex;
  std::vector<std::string> seen;
  int data = 0;
  TScheduler scheduler([&](TScheduler&, int ATask, const std::string& AText, void* AData, int ASize, int ATag) {
    if (ATask == 99) throw std::runtime_error("task failed");
    std::scoped_lock lock(mutex);
    seen.push_back(std::to_string(ATask) + "|" + AText + "|" + (AData == &data ? "data" : "-") + "|" +
                   std::to_string(ASize) + "|" + std::to_string(ATag));
  });
  scheduler.Add(1);
  scheduler.Add(std::string("text"));
  scheduler.Add(99);
  scheduler.Add(2, "two");
  scheduler.Add(3, &data);
  scheduler.Add(4, "four", &data, 40, 400);
  ASSERT_TRUE(WaitFor([&] {
    std::scoped_lock lock(mutex);
    return seen.size() == 5;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"1||-|0|0", "0|text|-|0|0", "2|two|-|0|0", "3||data|0|0",
                                            "4|four|data|40|400"}));
  EXPECT_EQ(trace.Matching("task failed").size(), 1u);
}

TEST(SchedulerTest, RepeatsOnlyWhileStarted) {
  std::atomic<int> repeats{0};
  TScheduler scheduler([](TScheduler&, int, const std::string&, void*, int, int) {},
                       [&](TScheduler& ASender) {
                         ++repeats;
                         ASender.Sleep(1);
                       });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(repeats.load(), 0);
  scheduler.Start();
  ASSERT_TRUE(WaitFor([&] { return repeats.load() >= 3; }));
  scheduler.Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int stopped = repeats.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(repeats.load(), stopped);
}

TEST(SchedulerTest, DestroyingDropsTheTasksStillQueued) {
  std::atomic<int> ran{0};
  std::atomic<bool> release{false};
  std::thread releaser;
  {
    TScheduler scheduler([&](TScheduler&, int, const std::string&, void*, int, int) {
      ++ran;
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    scheduler.Add(1);
    ASSERT_TRUE(WaitFor([&] { return ran.load() == 1; }));
    for (int i = 0; i < 10; ++i) scheduler.Add(2);
    // The scheduler is destroyed while its worker still runs the first task.
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      release = true;
    });
  }
  releaser.join();
  EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace velotap
