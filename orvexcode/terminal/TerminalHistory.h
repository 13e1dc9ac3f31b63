#pragma once

// The lines the user has sent from the terminal's input line, oldest first, each kept once, and the
// position the arrow keys walk. It lives only in memory, for as long as the terminal.
// Threading: the user-interface thread only.

#include <optional>
#include <string>
#include <vector>

namespace shell {

class TTerminalHistory {
 public:
  // Moves an entry equal to AText (compared without regard to case) to the end, or appends AText,
  // and puts the position past the last entry.
  void Add(const std::string& AText);
  // The entry the Up and Down keys show; none while the history is empty, when the input line keeps
  // what it holds.
  std::optional<std::string> Up();
  std::optional<std::string> Down();

  const std::vector<std::string>& Entries() const { return FHistory; }
  int Index() const { return FHistoryIndex; }

 private:
  // Keeps the position inside the entries once there is one.
  std::optional<std::string> Shown();

  std::vector<std::string> FHistory;
  int FHistoryIndex = 0;
};

}  // namespace shell
