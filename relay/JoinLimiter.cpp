#include "JoinLimiter.h"

namespace relay {

bool TJoinLimiter::Allow(const std::string& AAddress, TClock::time_point ANow) {
  // Addresses whose attempts have all aged out are forgotten, so the table stays small.
  for (auto it = FAttemptsByAddress.begin(); it != FAttemptsByAddress.end();) {
    auto& times = it->second;
    while (!times.empty() && ANow - times.front() >= FWindow) times.pop_front();
    it = times.empty() ? FAttemptsByAddress.erase(it) : std::next(it);
  }
  auto& times = FAttemptsByAddress[AAddress];
  if (static_cast<int>(times.size()) >= FAttempts) return false;
  times.push_back(ANow);
  return true;
}

}  // namespace relay
