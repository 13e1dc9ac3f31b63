#pragma once

// What the terminal asks of the board link, as typed callbacks: the serial link in the program, a
// recorder in tests that need no board.
// Threading: called on the user-interface thread only; the link calls the notice given to WatchText
// there too.

#include <functional>
#include <string>
#include <vector>

namespace shell {

struct TTerminalLink {
  std::function<bool()> Connected;
  // The board's output gathered since the last call.
  std::function<std::string()> GetText;
  // Asks the link to call ANotice whenever output is waiting for GetText (once until it is taken);
  // an empty notice ends the watch.
  std::function<void(std::function<void()> ANotice)> WatchText;
  std::function<void(const std::string&)> Write;
  std::function<void(const std::string&)> WriteLn;
  std::function<void()> Stop;
  std::function<void(const std::string&)> Connect;
  std::function<std::vector<std::string>()> PortList;
};

}  // namespace shell
