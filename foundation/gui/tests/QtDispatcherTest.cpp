/*
 * Checks that the main dispatcher, installed on Qt by QtTestApp, is run by Qt's own event loop: a
 * task posted from a worker thread runs on the main thread, and a delayed task fires no earlier
 * than its delay. QTest::qWaitFor spins Qt's loop, which is what drives the dispatcher here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <thread>

#include "QtTestApp.h"
#include "foundation/Dispatcher.h"

namespace foundation {
namespace {

TEST(QtDispatcherTest, TasksPostedFromAnyThreadRunOnTheMainThreadInQtsLoop) {
  QtTestApp();
  std::atomic<bool> ranOnMain{false};
  std::atomic<int> runs{0};
  const auto mainThread = std::this_thread::get_id();
  std::thread worker([&] {
    TDispatcher::Main()->Post([&] {
      ranOnMain = std::this_thread::get_id() == mainThread;
      ++runs;
    });
  });
  worker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return runs.load() == 1; }, 2000));
  EXPECT_TRUE(ranOnMain);
}

TEST(QtDispatcherTest, DelayedTasksWakeTheLoopWhenDue) {
  QtTestApp();
  bool ran = false;
  QElapsedTimer clock;
  clock.start();
  qint64 ranAfter = -1;
  TDispatcher::Main()->PostDelayed(std::chrono::milliseconds(60), [&] {
    ran = true;
    ranAfter = clock.elapsed();
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 2000));
  // The check is a lower bound only, because the loop may wake later than the due time.
  EXPECT_GE(ranAfter, 60);
}

}  // namespace
}  // namespace foundation
