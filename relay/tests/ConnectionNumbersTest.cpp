/*
 * Runs a 300 s lifetime through Issue, Take and Prune on invented times. It checks that live
 * numbers leave after their lifetime and remembered ones after the quarantine as well.
 */
#include <relay/ConnectionNumbers.h>

#include <gtest/gtest.h>

namespace relay {
namespace {

using namespace std::chrono_literals;

// A relay that runs for months must not keep every number it ever issued.
TEST(ConnectionNumbers, ExpiredNumbersAreForgottenAfterTheirQuarantine) {
  TConnectionNumbers numbers(300s);
  const auto t0 = TConnectionNumbers::TClock::time_point{} + 1h;
  const int32_t taken = numbers.Issue(1, t0);
  const int32_t expired = numbers.Issue(2, t0);
  const int32_t later = numbers.Issue(3, t0 + 200s);
  EXPECT_EQ(numbers.Take(taken, t0 + 10s), 1u);
  // At t0+301s the unused number issued at t0 is 301 s old, past 300 s, so Prune drops it. The one
  // issued at t0+200s is only 101 s old.
  numbers.Prune(t0 + 301s);
  EXPECT_EQ(numbers.LiveCount(), 1u) << "the expired one is gone, the later one still live";
  EXPECT_EQ(numbers.Take(expired, t0 + 301s), 0u);
  EXPECT_EQ(numbers.Take(later, t0 + 301s), 3u);
  EXPECT_EQ(numbers.RememberedCount(), 3u) << "still kept from being issued again";
  // The two numbers issued at t0 age out after t0+300s+1h; the extra second passes the strict
  // comparison in Prune.
  numbers.Prune(t0 + 300s + TConnectionNumbers::kQuarantine + 1s);
  EXPECT_EQ(numbers.RememberedCount(), 1u) << "the two first ones are forgotten";
  numbers.Prune(t0 + 200s + 300s + TConnectionNumbers::kQuarantine + 1s);
  EXPECT_EQ(numbers.RememberedCount(), 0u);
}

}  // namespace
}  // namespace relay
