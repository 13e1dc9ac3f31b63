/*
 * Paces writes with a timed flag. Lock stamps the clock and raises the flag, IsLocked lets the
 * flag lapse after FTimeout milliseconds, and Input watches the board's replies and clears the
 * flag early. Because FState carries over between calls, a prompt split across chunks still
 * releases the lock.
 */
#include "SerialLock.h"

#include <chrono>

namespace board {

double TSerialLock::Now() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void TSerialLock::Lock() {
  // The start is stored before the flag, so a reader that sees the flag set also sees this start.
  FTickStart.store(Now());
  FIsLocked.store(true);
}

bool TSerialLock::IsLocked() const {
  if (!FIsLocked.load()) return false;
  const double now = Now();
  const double start = FTickStart.load();
  return now >= start && now - start < FTimeout;
}

void TSerialLock::Unlock() {
  FState = TState::stBase;
  // The exchange fires OnRelease once, and only for a lock that was held.
  const bool wasLocked = FIsLocked.exchange(false);
  if (wasLocked && OnRelease) OnRelease();
}

void TSerialLock::Input(const std::string& AText) {
  if (AText.find('\r') != std::string::npos || AText.find("exec(_codes_)") != std::string::npos) {
    Unlock();
    return;
  }
  for (const char c : AText) {
    switch (FState) {
      case TState::stBase:
        // For example, chunks ">>" then ">" reach stP2 and then unlock.
        FState = c == '>' ? TState::stP1 : c == '.' ? TState::stC1 : TState::stBase;
        break;
      case TState::stP1:
        FState = c == '>' ? TState::stP2 : TState::stBase;
        break;
      case TState::stP2:
        if (c == '>') {
          Unlock();
        } else {
          FState = TState::stBase;
        }
        break;
      case TState::stC1:
        FState = c == '.' ? TState::stC2 : TState::stBase;
        break;
      case TState::stC2:
        if (c == '.') {
          Unlock();
        } else {
          FState = TState::stBase;
        }
        break;
      case TState::stP3:
      case TState::stC3:
        FState = TState::stBase;
        break;
    }
  }
}

}  // namespace board
