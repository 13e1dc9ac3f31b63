#pragma once

// A task queue with one worker thread ("Scheduler"). Add appends a task and wakes the worker, which
// runs the tasks one at a time in the order they were added; between tasks it waits at most 1 ms,
// or, once started, calls OnRepeat instead. A task whose handler throws is traced and the worker
// goes on with the next one.
// Threading: Add, Start, Stop and the Terminate calls from any thread; OnTask and OnRepeat run on
// the worker. Destroying the scheduler stops the worker, waits for the task it is running, and
// drops the tasks still queued.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <foundation/ThreadQueue.h>

namespace foundation {
class TSimpleThread;
}

namespace velotap {

struct TTaskOfScheduler {
  int Task = 0;
  std::string Text;
  void* Data = nullptr;  // not owned
  int Size = 0;
  int Tag = 0;
};

class TScheduler {
 public:
  using TTaskEvent = std::function<void(TScheduler& ASender, int ATask, const std::string& AText, void* AData,
                                        int ASize, int ATag)>;
  using TRepeatEvent = std::function<void(TScheduler& ASender)>;

  // The events are fixed here, before the worker starts, so that it never sees them change.
  explicit TScheduler(TTaskEvent AOnTask, TRepeatEvent AOnRepeat = {});
  ~TScheduler();
  TScheduler(const TScheduler&) = delete;
  TScheduler& operator=(const TScheduler&) = delete;

  void Add(int ATask);
  void Add(const std::string& AText);
  void Add(int ATask, const std::string& AText);
  void Add(int ATask, void* AData);
  void Add(int ATask, const std::string& AText, void* AData, int ASize, int ATag);

  // While started, the worker calls OnRepeat between tasks instead of idling.
  void Start() { FIsStarted = true; }
  void Stop() { FIsStarted = false; }
  bool IsStarted() const { return FIsStarted; }

  // Called on the worker only: waits at most ATimeOutMs, woken by Add and by the Terminate calls.
  void Sleep(int ATimeOutMs);
  void Terminate();
  // Stops the worker without waiting for the task it runs.
  void TerminateNow();
  void TerminateAndWait();

 private:
  void Execute(foundation::TSimpleThread& AThread);
  void Push(TTaskOfScheduler ATask);

  const TTaskEvent FOnTask;
  const TRepeatEvent FOnRepeat;
  std::atomic<bool> FIsStarted{false};
  foundation::TThreadQueue<TTaskOfScheduler> FQueue;
  // Last: destroyed first, so the worker ends before the queue and the events it uses are gone.
  std::unique_ptr<foundation::TSimpleThread> FSimpleThread;
};

}  // namespace velotap
