#pragma once

// Paces the chunks written to the board: after each chunk the next one waits until the board has
// answered (a carriage return, its own echo of "exec(_codes_)", or a prompt ">>>" / "...", possibly
// spread over several chunks) or until the time-out has passed.
// Threading: Input runs on the port's reader thread and alone touches FState; Lock and IsLocked
// run on the serial worker. The two shared fields are atomics, so no lock is needed.

#include <atomic>
#include <functional>
#include <string>

namespace board {

class TSerialLock {
 public:
  enum class TState { stBase, stP1, stP2, stP3, stC1, stC2, stC3 };

  explicit TSerialLock(int ATimeout = 500) : FTimeout(ATimeout) {}

  void Lock();
  // Feeds one received chunk; releases the lock on the board's answer.
  void Input(const std::string& AText);
  // True while locked and fewer than the time-out's milliseconds have passed since Lock.
  bool IsLocked() const;
  TState State() const { return FState; }

  // Called on Input's thread when an answer releases a held lock, so that the writer can send the
  // next chunk at once instead of at its next tick.
  std::function<void()> OnRelease;

  // Milliseconds of a monotonic clock.
  static double Now();

 private:
  void Unlock();

  TState FState = TState::stBase;
  std::atomic<double> FTickStart{0};
  int FTimeout;
  std::atomic<bool> FIsLocked{false};
};

}  // namespace board
