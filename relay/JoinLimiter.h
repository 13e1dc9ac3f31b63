#pragma once

// Limits how often one address may present a number: at most AAttempts within any window of
// AWindow. Without it a viewer could try numbers until one names a student's screen.
// Threading: the relay's I/O thread.

#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>

namespace relay {

class TJoinLimiter {
 public:
  using TClock = std::chrono::steady_clock;
  TJoinLimiter(int AAttempts, std::chrono::seconds AWindow) : FAttempts(AAttempts), FWindow(AWindow) {}

  // Counts one attempt from AAddress; false when the address has used up its attempts.
  bool Allow(const std::string& AAddress, TClock::time_point ANow);

 private:
  int FAttempts;
  std::chrono::seconds FWindow;
  std::unordered_map<std::string, std::deque<TClock::time_point>> FAttemptsByAddress;
};

}  // namespace relay
