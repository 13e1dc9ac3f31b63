#pragma once

// What the terminal asks of the board link, as typed callbacks: the serial link in the program, a
// recorder in tests that need no board.
// Threading: called on the user-interface thread only.

#include <functional>
#include <string>
#include <vector>

namespace shell {

struct TTerminalLink {
  std::function<bool()> Connected;
  // The board's output gathered since the last call.
  std::function<std::string()> GetText;
  std::function<void(const std::string&)> Write;
  std::function<void(const std::string&)> WriteLn;
  std::function<void()> Stop;
  std::function<void(const std::string&)> Connect;
  std::function<std::vector<std::string>()> PortList;

  // The process-wide serial link.
  static TTerminalLink Serial();
};

}  // namespace shell
