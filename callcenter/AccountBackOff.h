#pragma once

// Makes an account wait after repeated failed logins: from the third failure in a row on, each
// failure locks the account's logins for twice as long as the one before (1 s, 2 s, 4 s ... at
// most 5 minutes); a login that succeeds clears the count. Unknown names are counted as well, so
// that the answer says nothing about which names exist.
// Threading: one thread (the server's I/O thread).

#include <chrono>
#include <string>
#include <unordered_map>

namespace callcenter {

class TAccountBackOff {
 public:
  using TClock = std::chrono::steady_clock;

  // How long the account still has to wait (zero: it may try now).
  std::chrono::seconds Remaining(const std::string& AName, TClock::time_point ANow = TClock::now()) const;
  // Counts a failure and returns the wait it sets (zero while within the free tries).
  std::chrono::seconds Failed(const std::string& AName, TClock::time_point ANow = TClock::now());
  void Succeeded(const std::string& AName) { FAccounts.erase(AName); }
  // Forgets accounts whose last failure was long ago.
  void Prune(TClock::time_point ANow = TClock::now());
  size_t AccountCount() const { return FAccounts.size(); }

  static constexpr int kFreeFailures = 2;
  static constexpr std::chrono::seconds kLongest{300};

 private:
  struct TAccount {
    int Failures = 0;
    TClock::time_point Until;
    TClock::time_point Last;  // the last failure
  };
  std::unordered_map<std::string, TAccount> FAccounts;
};

}  // namespace callcenter
