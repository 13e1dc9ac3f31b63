#pragma once

// Lets at most one trace line a second through for one connection, and says in the next line let
// through how many were held back: a peer that sends garbage on purpose must not be able to fill
// the server's disk through its log.
// Threading: one thread (the connection's).

#include <chrono>
#include <optional>
#include <string>

namespace wire {

class TLineThrottle {
 public:
  using TClock = std::chrono::steady_clock;

  // The line to write now (with the count of lines held back since the last one), or nothing.
  std::optional<std::string> Admit(const std::string& ALine, TClock::time_point ANow = TClock::now());
  // When the connection ends: a line that counts what was held back since the last one, if any.
  std::optional<std::string> Remaining();

 private:
  static constexpr std::chrono::seconds kInterval{1};
  std::optional<TClock::time_point> FLast;
  int FDropped = 0;
};

}  // namespace wire
