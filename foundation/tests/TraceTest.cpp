#include "foundation/Trace.h"

#include <gtest/gtest.h>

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
