#include "foundation/Trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TraceCapture.h"
#include "foundation/TextFiles.h"

using namespace foundation;

TEST(Trace, LinesKeepTheirOrderAndTag) {
  TTraceCapture capture;
  for (int i = 0; i < 100; ++i) Trace(Format("line %d", i));
  const auto lines = capture.Matching("line ");
  ASSERT_EQ(lines.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], Format("[Tov] line %d", i));
}

TEST(Trace, EachThreadsLinesStayInOrder) {
  TTraceCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) Trace(Format("worker %d %d", t, i));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    const auto lines = capture.Matching(Format("worker %d ", t));
    ASSERT_EQ(lines.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], Format("[Tov] worker %d %d", t, i));
  }
}

TEST(Trace, GoesToTheLogFile) {
  const std::string marker = "log file marker " + std::to_string(::getpid());
  Trace(marker);
  TraceFlush();
  EXPECT_NE(LoadFileAsUTF8(TraceLogFileName()).find("[Tov] " + marker), std::string::npos) << TraceLogFileName();
}

namespace {

// A static object made before the first line is traced, so that its destructor runs after the
// trace has been drained at the end of the process.
struct TTracesWhenDestroyed {
  ~TTracesWhenDestroyed() { Trace("traced by a static destructor"); }
};

}  // namespace

// A program's last lines, among them those of its static objects' destructors, reach the sink
// when the process ends through exit (as it does when main returns).
TEST(TraceDeathTest, LinesUpToTheEndOfTheProcessAreWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("ORVEX_TRACE", "stderr", 1);
        ::setenv("XDG_STATE_HOME", "/dev/null/", 1);  // no log file: standard error only
        static TTracesWhenDestroyed tracesWhenDestroyed;
        for (int i = 0; i < 3000; ++i) Trace(Format("line %d", i));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "line 2999.*traced by a static destructor");
}

// A child split off a busy process (tests run work as another user that way) may trace: it has no
// writer thread, and whatever lock the parent's writer held at the split stays held in the child.
TEST(Trace, AChildSplitOffWhileTheWriterWorksNeverHangsOnATraceLine) {
  // The writer exists before the first split: a child split off while another thread was still
  // making it would wait for that forever, which is not what this test is about.
  TraceFlush();
  std::atomic<bool> busy{true};
  std::thread producer([&] {
    // Flushed each time, so the writer stays busy without the queue growing.
    while (busy.load()) {
      Trace("parent line");
      TraceFlush();
    }
  });
  int hung = 0;
  for (int i = 0; i < 300 && hung == 0; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      Trace("child line");
      TraceFlush();
      ::_exit(0);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ++hung;
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  busy = false;
  producer.join();
  EXPECT_EQ(hung, 0);
}
