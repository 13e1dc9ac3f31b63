/*
 * Checks the start-banner window: Start records a tick, and BannerSeen then says whether a banner
 * tick lies from zero up to three seconds (3000 ticks) after it. The window closes with the first
 * banner, whether or not that banner counted. A banner with no Start counts for nothing. A banner
 * tick below the start tick, as after the counter wraps, counts as outside.
 */
#include "orvexcode/shell/BoardStartWatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using shell::TBoardStartWatch;

namespace {

// One table row: the tick given to Start, the tick the banner arrives at, and whether that banner
// should count.
struct TBannerCase {
  const char* Description;
  uint32_t Start;
  uint32_t Banner;
  bool Inside;
};

TEST(BoardStartWatchTest, BannerCountsOnlyInsideThreeSecondsAfterTheStart) {
  // Worked edges: 4000 − 1000 = 3000 is still inside, while 4001 − 1000 = 3001 is outside, so the
  // limit is inclusive.
  const std::vector<TBannerCase> cases = {
      {"at once", 1000, 1000, true},
      {"just inside", 1000, 4000, true},
      {"just outside", 1000, 4001, false},
      {"four seconds later", 1000, 5000, false},
      {"the tick counter wrapped around", 0xFFFFFF00u, 0x10, false},
      {"started at tick zero", 0, 100, true},
  };
  for (const auto& c : cases) {
    // A fresh watch for each row, because a banner closes the window and would spoil the next row.
    TBoardStartWatch watch;
    watch.Start(c.Start);
    EXPECT_EQ(watch.BannerSeen(c.Banner), c.Inside) << c.Description;
    EXPECT_FALSE(watch.Waiting()) << c.Description << ": the window closes with the banner";
  }
}

TEST(BoardStartWatchTest, NoWindowOrASecondBannerCausesNothing) {
  TBoardStartWatch watch;
  EXPECT_FALSE(watch.BannerSeen(500)) << "no port opened, no reboot asked";
  watch.Start(500);
  EXPECT_TRUE(watch.BannerSeen(600));
  // The first banner closed the window, so a banner 100 ticks later is refused even though it is
  // within three seconds of the start.
  EXPECT_FALSE(watch.BannerSeen(700)) << "a second banner in the same three seconds";
}

}  // namespace
