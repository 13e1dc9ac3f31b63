#pragma once

// Tells a board start this program caused from one the user caused: opening the port or asking
// for a reboot opens a 3-second window, and a start banner inside it means the board has just
// started under our control. A banner outside it (the reset button, a program restarting the
// board) changes nothing, and a tick counter that wrapped around counts as outside.
// Threading: main thread only.

#include <cstdint>

namespace shell {

class TBoardStartWatch {
 public:
  static constexpr uint32_t kWindowMs = 3000;

  // The port was opened or a reboot was asked for at ANow (milliseconds; 0 is taken as 1, since
  // 0 means "not waiting").
  void Start(uint32_t ANow) { FTickAfterBoot = ANow == 0 ? 1 : ANow; }
  // A start banner arrived at ANow: true when it falls inside the window. Either way the window
  // closes, so a second banner causes nothing.
  bool BannerSeen(uint32_t ANow);
  bool Waiting() const { return FTickAfterBoot != 0; }

  // The system's 32-bit millisecond tick.
  static uint32_t Now();

 private:
  uint32_t FTickAfterBoot = 0;
};

}  // namespace shell
