/*
 * Each key keeps a deque of attempt times. Allow drops the times that are a minute old and refuses
 * the attempt once FPerMinute remain. Prune drops keys whose newest attempt is a minute old.
 */
#include "MinuteLimiter.h"

namespace callcenter {

namespace {
constexpr auto kWindow = std::chrono::minutes(1);
}

bool TMinuteLimiter::Allow(const std::string& AKey, TClock::time_point ANow) {
  auto& attempts = FAttempts[AKey];
  while (!attempts.empty() && ANow - attempts.front() >= kWindow) attempts.pop_front();
  // A refused attempt is not recorded, so refusals do not extend the wait.
  if (int(attempts.size()) >= FPerMinute) return false;
  attempts.push_back(ANow);
  return true;
}

void TMinuteLimiter::Prune(TClock::time_point ANow) {
  for (auto it = FAttempts.begin(); it != FAttempts.end();) {
    if (it->second.empty() || ANow - it->second.back() >= kWindow)
      it = FAttempts.erase(it);
    else
      ++it;
  }
}

}  // namespace callcenter
