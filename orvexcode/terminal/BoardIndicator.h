#pragma once

// What the connection indicator beside the terminal's input line says: the board that is connected
// (the kit's name for it, its type and, when known, its library version), or that there is none.
// The texts come from the language table.
// Threading: stateless; the language table is read on the user-interface thread.

#include <string>

namespace shell {

struct TBoardIndicator {
  bool Connected = false;
  std::string Text;
};

TBoardIndicator BoardIndicator(bool AConnected, const std::string& ABoardType, const std::string& ABoardVersion);

}  // namespace shell
