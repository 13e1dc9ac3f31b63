/*
 * Add, Up and Down share one index into the entries, and Shown pulls it back onto the last entry,
 * so after Add's past-the-end index the first Up shows the newest line.
 */
#include "TerminalHistory.h"

#include <algorithm>

#include "foundation/TextUtils.h"

namespace shell {

void TTerminalHistory::Add(const std::string& AText) {
  std::erase_if(FHistory, [&](const std::string& AEntry) { return foundation::SameText(AEntry, AText); });
  FHistory.push_back(AText);
  FHistoryIndex = static_cast<int>(FHistory.size());
}

std::optional<std::string> TTerminalHistory::Up() {
  FHistoryIndex = std::max(FHistoryIndex - 1, 0);
  return Shown();
}

std::optional<std::string> TTerminalHistory::Down() {
  ++FHistoryIndex;
  return Shown();
}

std::optional<std::string> TTerminalHistory::Shown() {
  if (FHistory.empty()) return {};
  // Down on the last of 3 entries moves the index to 3, which clamps back to 2.
  FHistoryIndex = std::min(FHistoryIndex, static_cast<int>(FHistory.size()) - 1);
  return FHistory[FHistoryIndex];
}

}  // namespace shell
