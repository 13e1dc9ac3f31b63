/*
 * Implements the event as a flag under a mutex, which a successful waiter clears.
 */
#include "Event.h"

namespace foundation {

void TAutoResetEvent::Set() {
  {
    std::scoped_lock lock(FMutex);
    FSignalled = true;
  }
  // One waiter consumes the signal, so waking one is enough.
  FCondition.notify_one();
}

bool TAutoResetEvent::Wait(std::chrono::milliseconds ATimeout) {
  std::unique_lock lock(FMutex);
  if (ATimeout.count() < 0) {
    FCondition.wait(lock, [this] { return FSignalled; });
  } else if (!FCondition.wait_for(lock, ATimeout, [this] { return FSignalled; })) {
    return false;
  }
  FSignalled = false;
  return true;
}

}  // namespace foundation
