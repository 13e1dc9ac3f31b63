/*
 * Keeps a failure count, a lock end and a last-failure time for each account name; Failed sets the
 * lock, Remaining reads it, Succeeded drops the entry, and Prune drops entries both stale and
 * unlocked.
 */
#include "AccountBackOff.h"

#include <algorithm>

namespace callcenter {

namespace {
// A count older than this starts afresh.
constexpr auto kMemory = std::chrono::minutes(15);
}  // namespace

std::chrono::seconds TAccountBackOff::Remaining(const std::string& AName, TClock::time_point ANow) const {
  const auto found = FAccounts.find(AName);
  // Rounds up, so a lock with 0.2 s left reports 1 s rather than zero.
  if (found == FAccounts.end() || found->second.Until <= ANow) return std::chrono::seconds(0);
  return std::chrono::ceil<std::chrono::seconds>(found->second.Until - ANow);
}

std::chrono::seconds TAccountBackOff::Failed(const std::string& AName, TClock::time_point ANow) {
  TAccount& account = FAccounts[AName];
  // A run of failures separated by more than 15 minutes counts from one again.
  if (account.Failures > 0 && ANow - account.Last > kMemory) account.Failures = 0;
  ++account.Failures;
  account.Last = ANow;
  if (account.Failures <= kFreeFailures) return std::chrono::seconds(0);
  // Failures 3, 4, 5 give 0, 1, 2 doublings, that is 1 s, 2 s, 4 s; the cap of 16 keeps the shift
  // small before kLongest limits the wait to 300 s.
  const int doublings = std::min(account.Failures - kFreeFailures - 1, 16);
  const auto wait = std::min(std::chrono::seconds(int64_t(1) << doublings), kLongest);
  account.Until = ANow + wait;
  return wait;
}

void TAccountBackOff::Prune(TClock::time_point ANow) {
  std::erase_if(FAccounts, [&](const auto& AEntry) {
    const TAccount& account = AEntry.second;
    return ANow - account.Last > kMemory && ANow >= account.Until;
  });
}

}  // namespace callcenter
