#pragma once

// Counts attempts per key (an address, an account, a connection) in a sliding minute, so that
// nobody tries teacher passwords or adds rows faster than the settings allow.
// Threading: one thread (the server's I/O thread).

#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>

namespace callcenter {

class TMinuteLimiter {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TMinuteLimiter(int APerMinute) : FPerMinute(APerMinute) {}
  // Records an attempt and says whether it is within the limit.
  bool Allow(const std::string& AKey, TClock::time_point ANow = TClock::now());
  void Forget(const std::string& AKey) { FAttempts.erase(AKey); }
  // Forgets keys with no attempt in the last minute.
  void Prune(TClock::time_point ANow = TClock::now());
  size_t AddressCount() const { return FAttempts.size(); }

 private:
  int FPerMinute;
  std::unordered_map<std::string, std::deque<TClock::time_point>> FAttempts;
};

}  // namespace callcenter
