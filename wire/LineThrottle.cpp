/*
 * Passes at most one line a second and counts the lines held back in between.
 */
#include "LineThrottle.h"

namespace wire {

std::optional<std::string> TLineThrottle::Admit(const std::string& ALine, TClock::time_point ANow) {
  // The second is measured from the last line let through: with lines at 0, 0.3 and 1.2 s, the
  // third passes and names one dropped.
  if (FLast && ANow - *FLast < kInterval) {
    ++FDropped;
    return std::nullopt;
  }
  FLast = ANow;
  std::string line = ALine;
  if (FDropped > 0) line += " (" + std::to_string(FDropped) + " similar lines dropped before it)";
  FDropped = 0;
  return line;
}

std::optional<std::string> TLineThrottle::Remaining() {
  if (FDropped == 0) return std::nullopt;
  std::string line = std::to_string(FDropped) + " similar lines dropped";
  FDropped = 0;
  return line;
}

}  // namespace wire
