#include "foundation/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
