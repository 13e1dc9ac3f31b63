/*
 * Hands out random nine-digit numbers for caller keys and redeems each at most once. FLive maps
 * each number still redeemable to its owner and issue time. FIssued holds every number that must
 * not be drawn again, and FIssuedOrder holds the same numbers oldest first. Take and Retire shrink
 * only FLive, so a used number stays blocked. Prune ages out FLive after the lifetime and FIssued
 * after the lifetime plus kQuarantine.
 */
#include "ConnectionNumbers.h"

namespace relay {

namespace {

// Eight draws from the random device make up the seed, so each run of the relay draws a different
// sequence.
std::mt19937 Seeded() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
  return std::mt19937(seed);
}

}  // namespace

TConnectionNumbers::TConnectionNumbers(std::chrono::seconds ALifetime) : FLifetime(ALifetime), FRandom(Seeded()) {}

int32_t TConnectionNumbers::Issue(uint64_t AOwner, TClock::time_point ANow) {
  // Nine digits: short enough to read out, too many to guess within the join limit.
  std::uniform_int_distribution<int32_t> digits(100000000, 999999999);
  int32_t number;
  do {
    number = digits(FRandom);
  } while (!FIssued.insert(number).second);
  // Prune reads only the front of this queue, so it counts on the front being the oldest: callers
  // must pass times that never go backwards.
  FIssuedOrder.emplace_back(ANow, number);
  FLive[number] = {AOwner, ANow};
  return number;
}

uint64_t TConnectionNumbers::Take(int32_t ANumber, TClock::time_point ANow) {
  const auto found = FLive.find(ANumber);
  if (found == FLive.end()) return 0;
  // Copied out before the erase, which invalidates found.
  const TEntry entry = found->second;
  FLive.erase(found);
  // The entry is gone whether or not it was still valid. With a 300 s lifetime and a number issued
  // at t, a Take at t+300s returns the owner, and a Take at t+301s returns 0.
  return ANow - entry.Issued <= FLifetime ? entry.Owner : 0;
}

// FIssued is left alone: a retired number stays in quarantine like any other.
void TConnectionNumbers::Retire(int32_t ANumber) { FLive.erase(ANumber); }

void TConnectionNumbers::Prune(TClock::time_point ANow) {
  std::erase_if(FLive, [&](const auto& AEntry) { return ANow - AEntry.second.Issued > FLifetime; });
  // A number issued at t is forgotten once more than lifetime plus one hour has passed. With 300
  // s, that is after t+3900s.
  while (!FIssuedOrder.empty() && ANow - FIssuedOrder.front().first > FLifetime + kQuarantine) {
    FIssued.erase(FIssuedOrder.front().second);
    FIssuedOrder.pop_front();
  }
}

}  // namespace relay
