#pragma once

// An auto-reset event: Set() lets exactly one current or next Wait() through.
// Threading: every member may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace foundation {

class TAutoResetEvent {
 public:
  void Set();
  // Waits until signalled (consuming the signal) or until the timeout; returns true when signalled.
  // A negative timeout waits without limit.
  bool Wait(std::chrono::milliseconds ATimeout);

 private:
  std::mutex FMutex;  // guards FSignalled
  std::condition_variable FCondition;
  bool FSignalled = false;
};

}  // namespace foundation
