/*
 * Drives TLineThrottle at fixed time points and checks that it passes one line per second and
 * counts the lines it held back.
 */
#include <gtest/gtest.h>

#include <wire/LineThrottle.h>

namespace wire {
namespace {

using namespace std::chrono_literals;

TEST(LineThrottle, OneLineASecondWithTheCountHeldBack) {
  TLineThrottle throttle;
  // One hour past the clock's epoch, so the steps never depend on the real clock.
  const auto start = TLineThrottle::TClock::time_point{} + 1h;
  struct TStep {
    const char* Description;
    std::chrono::milliseconds At;
    std::optional<std::string> Written;
  };
  const TStep steps[] = {
      {"the first line goes through", 0ms, "bad 1"},
      {"a second line within the second is held", 10ms, std::nullopt},
      {"and a third", 999ms, std::nullopt},
      {"a second later one goes, with the count", 1000ms, "bad 4 (2 similar lines dropped before it)"},
      {"after a quiet spell the next goes without a count", 5000ms, "bad 5"},
      {"held again", 5500ms, std::nullopt},
  };
  int n = 0;
  for (const auto& step : steps) {
    EXPECT_EQ(throttle.Admit("bad " + std::to_string(++n), start + step.At), step.Written) << step.Description;
  }
  EXPECT_EQ(throttle.Remaining(), "1 similar lines dropped");
  EXPECT_EQ(throttle.Remaining(), std::nullopt) << "counted once";
}

}  // namespace
}  // namespace wire
