#pragma once

// How the block window reaches the board: the three requests of the serial link it uses. The
// program's wiring points them at the serial link; tests put their own; unset, nothing is sent.
// Threading: the user-interface thread only.

#include <functional>
#include <string>

namespace blocks {

struct TBoardCommands {
  std::function<void(const std::string& ASource, bool ANeedStop)> RunCode;
  std::function<void()> Stop;
  std::function<void(const std::string& AText)> WriteLn;
};

}  // namespace blocks
