#pragma once

// What a line entered in the terminal's input line asks for: an address to load, one of the
// terminal's own commands, or a line for the board's prompt.
// Threading: none (a pure function).

#include <string>

namespace shell {

struct TTerminalCommand {
  enum class TKind {
    LoadURL,  // an address typed without a command; Argument is the text as typed
    Go,       // "/go": Argument is what follows "/go" and one separating character
    Connect,  // "/connect": Argument is the trimmed text, from which the serial link reads the port
    ComList,  // "/comlist": list the serial ports
    Line,     // anything else goes to the board; Argument is the text as typed
  };
  TKind Kind = TKind::Line;
  std::string Argument;
};

TTerminalCommand ParseTerminalInput(const std::string& AText);

}  // namespace shell
