/*
 * Tests TSimpleThread, a named worker that runs a body procedure and reports an error or its end
 * through optional TEvents callbacks. It also tests the registry that gives registered threads a
 * common priority. Bodies cooperate: they poll Terminated and wait with Sleep, which WakeUp and
 * Terminate cut short. Promises and the bounded Eventually poll keep the test thread in step with
 * the worker, and TTraceCapture collects trace lines so the test can check what each path writes.
 */
#include "foundation/SimpleThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <sys/resource.h>

#include "TraceCapture.h"

using namespace foundation;
using namespace std::chrono_literals;

namespace {

// Waits (bounded) until the predicate holds; the threads under test run on their own.
template <typename F>
bool Eventually(F APredicate, std::chrono::milliseconds ALimit = 5000ms) {
  // Steady clock, so a change of wall-clock time cannot stretch or cut the wait. Returning false
  // after the limit makes a hang fail the test instead of blocking it.
  const auto deadline = std::chrono::steady_clock::now() + ALimit;
  while (!APredicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST(SimpleThread, AnErrorInTheWorkIsReportedTracedAndStillEnds) {
  TTraceCapture capture;
  std::promise<std::string> error;
  std::promise<void> terminated;
  {
    // Scoped so the object is destroyed before the trace lines are checked. The do_Execute line
    // carries the thread's name and the exception text.
    TSimpleThread thread(
        "Raiser", [](TSimpleThread&) { throw std::runtime_error("boom"); },
        TSimpleThread::TEvents{[&](TSimpleThread&, const std::string& AMessage) { error.set_value(AMessage); },
                               [&](TSimpleThread&) { terminated.set_value(); }});
    // The exception's what() text reaches the error callback. Terminated stays false, because an
    // error in the body does not request a stop.
    EXPECT_EQ(error.get_future().get(), "boom");
    terminated.get_future().get();
    EXPECT_FALSE(thread.Terminated());
    EXPECT_TRUE(Eventually([&] { return !thread.IsRunning(); }));
  }
  const auto lines = capture.Lines();
  ASSERT_EQ(capture.Matching("do_Execute").size(), 1u);
  EXPECT_EQ(capture.Matching("do_Execute")[0], "[Tov] TSimpleThread.do_Execute(Raiser) - boom");
  EXPECT_EQ(capture.Matching("Terminated (Raiser)").size(), 1u);
}

TEST(SimpleThread, SleepReturnsAtOnceWhenTerminatedOrWokenBefore) {
  std::promise<std::chrono::milliseconds> afterWakeUp, afterTerminate;
  std::promise<void> woken;
  auto woke = woken.get_future();
  TSimpleThread thread("Sleeper", [&](TSimpleThread& AThread) {
    woke.wait();
    auto start = std::chrono::steady_clock::now();
    // WakeUp was called before the body got here, so this returns at once. The 5000 ms bound
    // against a 10000 ms sleep shows it.
    AThread.Sleep(10000);
    afterWakeUp.set_value(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
    while (!AThread.Terminated()) std::this_thread::sleep_for(1ms);
    start = std::chrono::steady_clock::now();
    // Once terminated, both Sleep and SleepTight return at once.
    AThread.Sleep(10000);
    AThread.SleepTight();
    afterTerminate.set_value(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
  });
  // The signal given before the body sleeps stays until it is consumed.
  thread.WakeUp();
  woken.set_value();
  EXPECT_LT(afterWakeUp.get_future().get(), 5000ms);
  thread.Terminate();
  EXPECT_LT(afterTerminate.get_future().get(), 5000ms);
}

TEST(SimpleThread, TerminateNowIsACooperativeStopThatFiresOnTerminatedOnce) {
  std::atomic<int> fired{0};
  std::atomic<bool> firedOnCaller{false};
  const auto caller = std::this_thread::get_id();
  TSimpleThread thread(
      "Looper",
      [](TSimpleThread& AThread) {
        while (!AThread.Terminated()) AThread.Sleep(50);
      },
      TSimpleThread::TEvents{nullptr, [&](TSimpleThread&) {
                               ++fired;
                               firedOnCaller = std::this_thread::get_id() == caller;
                             }});
  // Sets Terminated and fires OnTerminated at once on the calling thread. Neither the second call
  // nor the body's end fires it again.
  thread.TerminateNow();
  EXPECT_TRUE(thread.Terminated());
  EXPECT_EQ(fired.load(), 1);
  EXPECT_TRUE(firedOnCaller.load());
  thread.TerminateNow();
  EXPECT_TRUE(Eventually([&] { return !thread.IsRunning(); }));
  EXPECT_EQ(fired.load(), 1) << "the body's end must not fire it again";
}

TEST(SimpleThread, TerminateNowAfterTerminateDoesNothing) {
  std::atomic<int> fired{0};
  std::promise<void> release;
  auto released = release.get_future();
  TSimpleThread thread(
      "Waiter", [&](TSimpleThread&) { released.wait(); },
      TSimpleThread::TEvents{nullptr, [&](TSimpleThread&) { ++fired; }});
  // After Terminate, TerminateNow fires nothing. OnTerminated fires once, when the body returns
  // after the release.
  thread.Terminate();
  thread.TerminateNow();
  EXPECT_EQ(fired.load(), 0);
  release.set_value();
  EXPECT_TRUE(Eventually([&] { return fired.load() == 1; }));
}

TEST(SimpleThread, TerminateWithTimeoutWaitsForTheBody) {
  TSimpleThread thread("Bounded", [](TSimpleThread& AThread) {
    while (!AThread.Terminated()) AThread.Sleep(20);
    std::this_thread::sleep_for(30ms);
  });
  // Waits up to 5000 ms. The body ends about 30 ms after seeing the flag, so the thread has
  // stopped by the time this returns.
  thread.Terminate(5000);
  EXPECT_FALSE(thread.IsRunning());
}

TEST(SimpleThread, AnonymousFormRunsTheProcedureWithoutTraceLines) {
  TTraceCapture capture;
  std::promise<std::string> name;
  // CreateAnonymous returns an owning pointer, and reset destroys the thread. No trace line
  // mentions its name.
  auto thread = TSimpleThread::CreateAnonymous("Anon", [&](TSimpleThread& AThread) { name.set_value(AThread.Name()); });
  EXPECT_EQ(name.get_future().get(), "Anon");
  thread.reset();
  EXPECT_TRUE(capture.Matching("(Anon)").empty());
}

TEST(ThreadPriority, RegisteredThreadsFollowTheCurrentPriority) {
  // Raising priority may be refused to an ordinary user; the registry then traces and goes on.
  TTraceCapture capture;
  std::promise<uint32_t> id;
  TSimpleThread thread("Prioritised", [&](TSimpleThread& AThread) {
    id.set_value(AThread.ThreadID());
    while (!AThread.Terminated()) AThread.Sleep(20);
  });
  const uint32_t tid = id.get_future().get();
  // -1 maps to nice 5 and 0 to nice 0. errno is cleared because getpriority can return -1 as a
  // real value.
  SetThreadsPriority(-1);
  EXPECT_EQ(ThreadsPriority(), -1);
  errno = 0;
  EXPECT_EQ(::getpriority(PRIO_PROCESS, tid), 5) << "below normal maps to nice 5";
  SetThreadsPriority(0);
  EXPECT_EQ(::getpriority(PRIO_PROCESS, tid), 0);
}

TEST(SimpleThread, TheThreadIdIsKnownWhenTheConstructorReturns) {
  for (int i = 0; i < 20; ++i) {
    TSimpleThread thread("Id", [](TSimpleThread&) {});
    // Repeated 20 times so that a race between thread start and the constructor's return would
    // show.
    EXPECT_NE(thread.ThreadID(), 0u);
    const auto anonymous = TSimpleThread::CreateAnonymous("AnonId", [](TSimpleThread&) {});
    EXPECT_NE(anonymous->ThreadID(), 0u);
  }
}

TEST(SimpleThread, TerminateAndWaitReturnsAfterOnTerminated) {
  std::atomic<bool> terminatedDone{false};
  TSimpleThread thread(
      "Waited",
      [](TSimpleThread& AThread) {
        while (!AThread.Terminated()) AThread.Sleep(20);
      },
      TSimpleThread::TEvents{nullptr, [&](TSimpleThread&) {
                               std::this_thread::sleep_for(100ms);
                               terminatedDone = true;
                             }});
  // Returns only after OnTerminated, with its 100 ms sleep, has finished.
  thread.TerminateAndWait();
  EXPECT_TRUE(terminatedDone.load());
  EXPECT_FALSE(thread.IsRunning());
}

// A body that frees its own object: the thread ends without touching the freed object, and
// OnTerminated, which would need it, is not called.
TEST(SimpleThread, ABodyMayDestroyItsOwnObject) {
  TTraceCapture capture;
  std::atomic<bool> terminatedCalled{false};
  std::promise<void> go;
  auto goSignal = go.get_future();
  // The holder is on the heap and captured by the body, so the body can destroy its own thread
  // object. goSignal makes sure the assignment to *owner is done before the delete.
  auto* owner = new std::unique_ptr<TSimpleThread>();
  *owner = std::make_unique<TSimpleThread>(
      "SelfFreeing",
      [&, owner](TSimpleThread&) {
        goSignal.wait();
        delete owner;
      },
      TSimpleThread::TEvents{nullptr, [&](TSimpleThread&) { terminatedCalled = true; }});
  go.set_value();
  // The end-of-thread trace line is still written after the object is gone.
  EXPECT_TRUE(Eventually([&] { return !capture.Matching("Terminated (SelfFreeing)").empty(); }));
  EXPECT_FALSE(terminatedCalled.load());
}
