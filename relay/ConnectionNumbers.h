#pragma once

// The numbers the relay hands to connections. A number is random, names one connection, can be
// presented by a viewer once, and stops being accepted after its lifetime. A number is not issued
// again for an hour after its lifetime ended (so a number seen earlier cannot reach a later student
// while anybody could still hold it in mind), and then forgotten: the relay's memory does not grow
// with the connections it has served.
// Threading: the relay's I/O thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <unordered_map>
#include <unordered_set>

namespace relay {

class TConnectionNumbers {
 public:
  using TClock = std::chrono::steady_clock;
  explicit TConnectionNumbers(std::chrono::seconds ALifetime);

  // A new number for AOwner (an opaque key of the caller's).
  int32_t Issue(uint64_t AOwner, TClock::time_point ANow);
  // The owner of a live number, which is used up by this call; 0 when the number is unknown, used
  // or expired.
  uint64_t Take(int32_t ANumber, TClock::time_point ANow);
  // The number can no longer be taken (its connection left or joined a peer).
  void Retire(int32_t ANumber);
  // Forgets expired numbers, and issued ones past their quarantine.
  void Prune(TClock::time_point ANow);
  size_t LiveCount() const { return FLive.size(); }
  size_t RememberedCount() const { return FIssued.size(); }

  static constexpr std::chrono::hours kQuarantine{1};

 private:
  struct TEntry {
    uint64_t Owner;
    TClock::time_point Issued;
  };
  std::chrono::seconds FLifetime;
  std::mt19937 FRandom;
  std::unordered_map<int32_t, TEntry> FLive;
  // Every number not to be issued again, and the same in the order issued, for Prune.
  std::unordered_set<int32_t> FIssued;
  std::deque<std::pair<TClock::time_point, int32_t>> FIssuedOrder;
};

}  // namespace relay
