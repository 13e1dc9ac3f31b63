/*
 * Checks the per-account login back-off against a clock the test moves by hand. Failures on one
 * name raise the wait that Remaining reports, a success resets the count, and each account is
 * counted on its own. Failures that are old enough stop counting, and Prune drops names whose
 * failures have expired.
 */
#include <callcenter/AccountBackOff.h>

#include <gtest/gtest.h>

namespace callcenter {
namespace {

using namespace std::chrono_literals;

TEST(AccountBackOff, WaitsGrowAfterRepeatedFailuresAndASuccessClearsThem) {
  TAccountBackOff backOff;
  const auto t0 = TAccountBackOff::TClock::time_point{} + 1h;
  struct TStep {
    const char* Description;
    std::chrono::seconds Wait;
  };
  // Failed returns the lock it imposes. The first two failures are free, and from the third the
  // wait doubles from one second: 0, 0, 1, 2, 4, 8.
  const TStep failures[] = {
      {"the first failure is free", 0s}, {"so is the second", 0s}, {"the third locks for a second", 1s},
      {"then two", 2s},                  {"then four", 4s},        {"then eight", 8s},
  };
  auto now = t0;
  for (const auto& step : failures) {
    EXPECT_EQ(backOff.Remaining("kim", now), 0s) << step.Description << ": tried only when free";
    EXPECT_EQ(backOff.Failed("kim", now), step.Wait) << step.Description;
    EXPECT_EQ(backOff.Remaining("kim", now), step.Wait) << step.Description;
    // Moving the clock by exactly the wait brings Remaining back to zero. Each later failure is
    // then made on a free account, as a real retry would be.
    now += step.Wait;
  }
  EXPECT_EQ(backOff.Remaining("lee", now), 0s) << "another account is not touched";
  // Twenty more doublings would pass any sensible wait, so Remaining must stop at kLongest rather
  // than keep growing.
  for (int i = 0; i < 20; ++i) backOff.Failed("kim", now);
  EXPECT_EQ(backOff.Remaining("kim", now), TAccountBackOff::kLongest) << "the wait has a ceiling";
  backOff.Succeeded("kim");
  EXPECT_EQ(backOff.Failed("kim", now), 0s) << "a success starts the count afresh";
}

TEST(AccountBackOff, OldFailuresAreForgotten) {
  TAccountBackOff backOff;
  const auto t0 = TAccountBackOff::TClock::time_point{} + 1h;
  backOff.Failed("kim", t0);
  backOff.Failed("kim", t0);
  // An hour after two free failures the count starts over, so this failure is again a free first
  // one and returns zero.
  EXPECT_EQ(backOff.Failed("kim", t0 + 1h), 0s) << "two failures an hour ago do not count";
  backOff.Failed("random-name", t0);
  // Two hours on, both kim's entry and the name tried only once have expired, so Prune leaves no
  // account at all.
  backOff.Prune(t0 + 2h);
  EXPECT_EQ(backOff.AccountCount(), 0u) << "names tried once do not pile up";
}

}  // namespace
}  // namespace callcenter
