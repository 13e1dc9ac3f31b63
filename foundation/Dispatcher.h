#pragma once

// A thread's task queue: the stand-in for a hidden window and its message loop. Any thread posts a
// task; the owning thread runs the tasks in posting order, one at a time. Console programs and tests
// drain it with ProcessPending/ProcessFor/Run; GUI programs set OnPosted so that Qt's event loop
// drives it.
//
// Threading: Post, PostDelayed and Quit from any thread; the Process*/Run calls belong to the owner.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace foundation {

class TDispatcher {
 public:
  using TTask = std::function<void()>;
  using TClock = std::chrono::steady_clock;

  // The dispatcher of the calling thread, created on first use.
  static std::shared_ptr<TDispatcher> Current();
  // The dispatcher of the process's main thread (the thread that ran the program's start-up),
  // whichever thread asks first.
  static std::shared_ptr<TDispatcher> Main();

  // Returns false when the dispatcher was shut down (the task is dropped).
  bool Post(TTask ATask);
  // Runs the task on the owner thread once the delay has passed (timers of plain code).
  bool PostDelayed(std::chrono::milliseconds ADelay, TTask ATask);

  // Runs the tasks queued or due when the call begins; tasks they post wait for the next call.
  // Returns how many ran.
  size_t ProcessPending();
  // Runs due tasks, waiting for more, until ATimeout has passed or Quit was called.
  void ProcessFor(std::chrono::milliseconds ATimeout);
  // Runs until Quit.
  void Run();
  void Quit();
  // Time until the next delayed task is due; empty when none is waiting.
  std::optional<std::chrono::milliseconds> NextDueIn();
  bool IsOwnerThread() const { return std::this_thread::get_id() == FOwner; }

  // Called on the posting thread after every post, so that another event loop can schedule a
  // ProcessPending on the owner thread.
  void SetOnPosted(std::function<void()> AOnPosted);

  TDispatcher();
  explicit TDispatcher(std::thread::id AOwner);

 private:
  struct TTimed {
    TClock::time_point Due;
    uint64_t Sequence;
    TTask Task;
  };
  void NotifyPosted();

  std::thread::id FOwner;
  std::mutex FMutex;  // guards everything below
  std::condition_variable FWake;
  std::deque<TTask> FTasks;
  std::vector<TTimed> FTimed;  // a heap ordered by due time, then sequence
  uint64_t FSequence = 0;
  bool FQuit = false;
  std::function<void()> FOnPosted;
};

}  // namespace foundation
