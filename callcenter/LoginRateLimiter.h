#pragma once

// Counts login attempts per remote address in a sliding minute, so that one machine cannot try
// teacher passwords (or flood logins) faster than the setting allows.
// Threading: one thread (the server's I/O thread).

#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>

namespace callcenter {

class TLoginRateLimiter {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TLoginRateLimiter(int APerMinute) : FPerMinute(APerMinute) {}
  // Records an attempt and says whether it is within the limit.
  bool Allow(const std::string& AAddress, TClock::time_point ANow = TClock::now());
  // Forgets addresses with no attempt in the last minute.
  void Prune(TClock::time_point ANow = TClock::now());
  size_t AddressCount() const { return FAttempts.size(); }

 private:
  int FPerMinute;
  std::unordered_map<std::string, std::deque<TClock::time_point>> FAttempts;
};

}  // namespace callcenter
