#pragma once

// A worker that runs one handler on its own system thread. The handler owns its loop: it repeats a
// step and a short Sleep until Terminated() is set; Terminate ends it at its next check and WakeUp
// shortens the current wait.
//
// Threading: the handler runs on the worker thread; Sleep/SleepTight belong to it. Terminate,
// TerminateNow, WakeUp and the getters may be called from any thread. Destroying the object asks
// the body to stop and waits for it to end, since the body holds a reference to the object.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <pthread.h>

#include "Event.h"

namespace foundation {

class TSimpleThread;

using TSimpleThreadEvent = std::function<void(TSimpleThread&)>;
using TSimpleThreadProcedure = std::function<void(TSimpleThread&)>;

class TSimpleThread {
 public:
  static constexpr size_t kDefaultStackSize = 32768;

  TSimpleThread();
  explicit TSimpleThread(std::string AName);
  TSimpleThread(std::string AName, TSimpleThreadEvent AEventHandle);
  TSimpleThread(std::string AName, size_t AStackSize);
  TSimpleThread(std::string AName, size_t AStackSize, TSimpleThreadEvent AEventHandle);
  // The events a body reaches; given to the constructor so that a short body cannot miss them.
  struct TEvents {
    std::function<void(TSimpleThread& ASender, const std::string& AMessage)> OnError;
    std::function<void(TSimpleThread& ASender)> OnTerminated;
  };
  TSimpleThread(std::string AName, TSimpleThreadEvent AEventHandle, TEvents AEvents,
                size_t AStackSize = kDefaultStackSize);
  // The anonymous-procedure form: no priority registration, no error catching, no trace lines.
  static std::unique_ptr<TSimpleThread> CreateAnonymous(std::string AName, TSimpleThreadProcedure AProcedure);

  virtual ~TSimpleThread();
  TSimpleThread(const TSimpleThread&) = delete;
  TSimpleThread& operator=(const TSimpleThread&) = delete;

  // Waits on the event for at most ATimeOutMs milliseconds; returns at once when terminated.
  void Sleep(int ATimeOutMs);
  void SleepTight();
  void WakeUp();
  void Terminate();
  // A cooperative stop that never blocks: sets the flag and wakes the body. When the body was
  // running, OnTerminated is called at once on the calling thread and not again when the body ends.
  void TerminateNow();
  // Sets the flag, wakes the body and waits while it runs, at most ATimeoutMs (negative: no limit).
  void Terminate(int ATimeoutMs);
  void TerminateAndWait() { Terminate(-1); }

  const std::string& Name() const { return FName; }
  void SetName(const std::string& AName) { FName = AName; }
  pthread_t Handle() const { return FHandle; }
  uint32_t ThreadID() const { return FThreadID.load(); }
  bool Terminated() const { return FTerminated.load(); }
  bool IsRunning() const { return FIsRunning.load(); }
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool AValue) { FFreeOnTerminate = AValue; }

  // Read by the worker thread: assign them before the body can reach them (a long-running body),
  // or pass them to the constructor.
  std::function<void(TSimpleThread& ASender, const std::string& AMessage)> OnError;
  std::function<void(TSimpleThread& ASender)> OnTerminated;

 protected:
  // The body; calls the work handler when there is one.
  void Execute();

 private:
  void StartThread(size_t AStackSize);
  struct TAnonymousTag {};
  TSimpleThread(TAnonymousTag, std::string AName, TSimpleThreadProcedure AProcedure);
  static void* ThreadProc(void* AParam);
  static void* AnonymousThreadProc(void* AParam);
  void FireTerminatedOnce();

  TAutoResetEvent FEvent;
  std::atomic<bool> FIsRunning{false};
  TSimpleThreadEvent FOnExecute;
  TSimpleThreadProcedure FAnonymousProcedure;
  std::string FName;
  pthread_t FHandle{};
  bool FStarted = false;
  std::atomic<uint32_t> FThreadID{0};
  bool FFreeOnTerminate = false;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FTerminatedFired{false};
  std::mutex FStartMutex;  // held by the constructor until the thread fields are stored
};

// The process-wide priority registry: every registered worker runs at the current priority.
// Priorities follow the usual scale (0 normal, 1 above normal, 2 highest, 15 time critical) and
// map to nice values; a refusal by the system is traced, never fatal.
// Threading: any thread; one lock guards the list and the current priority.
void RegisterThread(uint32_t AThreadID);
void UnregisterThread(uint32_t AThreadID);
void SetThreadsPriority(int APriority);
void SetThreadsPriorityHighest();
int ThreadsPriority();
// Applies one priority to one thread (by its system id); returns false and traces on refusal.
bool ApplyThreadPriority(uint32_t AThreadID, int APriority);

}  // namespace foundation
