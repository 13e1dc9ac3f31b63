/*
 * Judges a start banner against the window that Start opened, and supplies the millisecond tick
 * that both use.
 */
#include "BoardStartWatch.h"

#include <chrono>

namespace shell {

bool TBoardStartWatch::BannerSeen(uint32_t ANow) {
  if (FTickAfterBoot == 0) return false;
  const uint32_t started = FTickAfterBoot;
  FTickAfterBoot = 0;
  // Start at 4000 and a banner at 6500 gives 2500, which is at most 3000, so true; a tick that
  // wrapped below 4000 fails the first test.
  return ANow >= started && ANow - started <= kWindowMs;
}

uint32_t TBoardStartWatch::Now() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace shell
