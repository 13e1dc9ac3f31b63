#pragma once

// What the main window and the help request ask of the terminal view. The terminal frame fills it
// in when it is placed in the window.
// Threading: main thread only.

#include <functional>
#include <string>

namespace shell {

struct TTerminalFrameLink {
  std::function<void()> Clear;
  std::function<std::string()> Text;
  // Adds a line of the program's own (not the board's) to the view.
  std::function<void(const std::string& ALine)> AddLine;
};

}  // namespace shell
