/*
 * Tests the task dispatcher. Tasks posted from any thread run on the owner thread, in posting
 * order, when it calls ProcessPending, ProcessFor or Run, and delayed tasks wait for their due
 * time. ProcessPending runs only what was queued when the pass began, so tasks posted during a
 * pass wait for the next one; this is what lets an outer event loop keep control. Current gives
 * one dispatcher per thread, and Main gives the main thread's dispatcher. Tasks posted through a
 * THandleComponent are dropped once it is destroyed.
 */
#include "foundation/Dispatcher.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/HandleComponent.h"

using namespace foundation;
using namespace std::chrono_literals;

TEST(Dispatcher, TasksRunOnTheOwnerInPostingOrderAndNestedPostsWaitForTheNextPass) {
  auto dispatcher = std::make_shared<TDispatcher>();
  std::vector<int> order;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) dispatcher->Post([&order, i] { order.push_back(i); });
  });
  poster.join();
  dispatcher->Post([&] { dispatcher->Post([&] { order.push_back(99); }); });
  // Four tasks: three from the worker plus the outer task; the inner post made during the pass is
  // not among them.
  EXPECT_EQ(dispatcher->ProcessPending(), 4u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // A zero wait means a task is ready now; with nothing queued NextDueIn has no value, as a later
  // test shows.
  EXPECT_EQ(dispatcher->NextDueIn(), std::chrono::milliseconds(0)) << "the nested post is still waiting";
  EXPECT_EQ(dispatcher->ProcessPending(), 1u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 99}));
}

// A task that posts itself again (a polling loop written as tasks) must hand control back to the
// caller after every pass: Qt's event loop drives the dispatcher and would otherwise never run again.
TEST(Dispatcher, ATaskThatPostsItselfRunsOncePerPass) {
  auto dispatcher = std::make_shared<TDispatcher>();
  int runs = 0;
  std::function<void()> again = [&] {
    if (++runs < 1000) dispatcher->Post(again);
  };
  dispatcher->Post(again);
  // Each pass runs only the copy queued before it started, so runs goes up by one per call.
  EXPECT_EQ(dispatcher->ProcessPending(), 1u);
  EXPECT_EQ(dispatcher->ProcessPending(), 1u);
  EXPECT_EQ(runs, 2);
  // The blocking loops still run every task: ProcessFor keeps taking passes until its time is up.
  dispatcher->ProcessFor(std::chrono::milliseconds(200));
  EXPECT_EQ(runs, 1000);
}

TEST(Dispatcher, TheMainDispatcherBelongsToTheMainThreadWhoeverAsksFirst) {
  std::shared_ptr<TDispatcher> seenByWorker;
  bool workerOwnsIt = true;
  // The worker asks first, yet the owner is the test's main thread: Main is bound to the main
  // thread, not to its first caller.
  std::thread([&] {
    seenByWorker = TDispatcher::Main();
    workerOwnsIt = seenByWorker->IsOwnerThread();
  }).join();
  EXPECT_FALSE(workerOwnsIt);
  EXPECT_TRUE(seenByWorker->IsOwnerThread());
  EXPECT_EQ(seenByWorker, TDispatcher::Current());
}

TEST(Dispatcher, DelayedTasksComeDueInTimeOrder) {
  auto dispatcher = std::make_shared<TDispatcher>();
  std::vector<int> order;
  dispatcher->PostDelayed(40ms, [&] { order.push_back(2); });
  dispatcher->PostDelayed(10ms, [&] { order.push_back(1); });
  // Neither task is due yet, so an immediate pass runs nothing, while NextDueIn still reports a
  // wait.
  EXPECT_EQ(dispatcher->ProcessPending(), 0u);
  ASSERT_TRUE(dispatcher->NextDueIn().has_value());
  dispatcher->ProcessFor(200ms);
  // Posted out of order, they run by due time: the 10 ms task before the 40 ms one.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // With both run, nothing is left to wait for.
  EXPECT_FALSE(dispatcher->NextDueIn().has_value());
}

TEST(Dispatcher, RunEndsOnQuitFromAnotherThreadAndOnPostedIsCalled) {
  auto dispatcher = std::make_shared<TDispatcher>();
  std::atomic<int> posted{0};
  // The counter is atomic because the posts come from the quitter thread.
  dispatcher->SetOnPosted([&] { ++posted; });
  std::thread quitter([&] {
    dispatcher->Post([] {});
    dispatcher->Quit();
  });
  // Run blocks the test thread until Quit, called from the other thread, ends it.
  dispatcher->Run();
  quitter.join();
  // GE rather than EQ leaves open how many times the hook fires beyond the one post.
  EXPECT_GE(posted.load(), 1);
}

TEST(Dispatcher, CurrentIsPerThreadAndMainIsTheMainThreads) {
  auto mine = TDispatcher::Current();
  EXPECT_EQ(mine, TDispatcher::Current());
  std::shared_ptr<TDispatcher> other;
  std::thread([&] { other = TDispatcher::Current(); }).join();
  EXPECT_NE(mine, other);
  // The test runs on the main thread, so its own Current is the Main dispatcher.
  EXPECT_EQ(TDispatcher::Main(), mine);
}

TEST(HandleComponent, TasksOfADestroyedComponentAreDropped) {
  int ran = 0;
  auto dispatcher = TDispatcher::Current();
  {
    THandleComponent component;
    // The component is destroyed before the pass, so its task must not run; only alive's +10
    // lands.
    component.PostTask([&] { ++ran; });
  }
  THandleComponent alive;
  alive.PostTask([&] { ran += 10; });
  dispatcher->ProcessPending();
  EXPECT_EQ(ran, 10);
}
