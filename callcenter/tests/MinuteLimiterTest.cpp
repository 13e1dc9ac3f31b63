/*
 * Checks that TMinuteLimiter counts attempts per address over a sliding minute and that Prune
 * drops addresses with no recent attempts.
 */
#include <callcenter/MinuteLimiter.h>

#include <gtest/gtest.h>

namespace callcenter {
namespace {

TEST(MinuteLimiter, CountsPerAddressInASlidingMinute) {
  using namespace std::chrono_literals;
  TMinuteLimiter limiter(3);
  // A fixed base time makes the test independent of the real clock.
  const auto t0 = TMinuteLimiter::TClock::time_point{} + 1h;
  EXPECT_TRUE(limiter.Allow("10.0.0.1", t0));
  EXPECT_TRUE(limiter.Allow("10.0.0.1", t0 + 10s));
  EXPECT_TRUE(limiter.Allow("10.0.0.1", t0 + 20s));
  EXPECT_FALSE(limiter.Allow("10.0.0.1", t0 + 30s)) << "the fourth within the minute";
  EXPECT_TRUE(limiter.Allow("10.0.0.2", t0 + 30s)) << "another address has its own count";
  // At t0+60s the attempts at 10s and 20s remain, and the test expects the refused one at 30s not
  // to count.
  EXPECT_TRUE(limiter.Allow("10.0.0.1", t0 + 60s)) << "the first attempt has left the window";
  // Now the attempts at 10s, 20s and 60s fill the limit of 3.
  EXPECT_FALSE(limiter.Allow("10.0.0.1", t0 + 61s));
  limiter.Prune(t0 + 200s);
  EXPECT_EQ(limiter.AddressCount(), 0u);
}

}  // namespace
}  // namespace callcenter
