#pragma once

// How the block window reaches the board: the three requests of the serial link it uses. The
// program's commands go to the serial link when the board link is built in; tests put their own.
// Threading: the user-interface thread only.

#include <functional>
#include <string>

namespace blocks {

struct TBoardCommands {
  std::function<void(const std::string& ASource, bool ANeedStop)> RunCode;
  std::function<void()> Stop;
  std::function<void(const std::string& AText)> WriteLn;
};

// The serial link's commands, or hooks that do nothing when the program has no board link.
TBoardCommands SerialBoardCommands();

}  // namespace blocks
