#pragma once

// A worker that runs one handler on its own system thread. The handler owns its loop: it repeats a
// step and a short Sleep until Terminated() is set; Terminate ends it at its next check and WakeUp
// shortens the current wait.
//
// Threading: the handler runs on the worker thread; Sleep/SleepTight belong to it. Terminate,
// TerminateNow, WakeUp and the getters may be called from any thread. The events are fixed when the
// object is made, so a running body never sees them change. Destroying the object from another
// thread asks the body to stop and waits for it to end, since the body holds a reference to the
// object; the body may also destroy its own object, after which the thread touches only the state
// it shares with the object (TRun) and skips OnTerminated, which would need the object.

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
  // The events a body reaches; given to the constructor, so that a short body cannot miss them and
  // no other thread can change them under a running body.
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
  // Sets the flag, wakes the body and waits until the thread has ended, OnTerminated included, at
  // most ATimeoutMs (negative: no limit). Called from the body itself it does not wait.
  void Terminate(int ATimeoutMs);
  void TerminateAndWait() { Terminate(-1); }

  const std::string& Name() const { return FName; }
  void SetName(const std::string& AName) { FName = AName; }
  pthread_t Handle() const { return FHandle; }
  // Known when the constructor returns.
  uint32_t ThreadID() const { return FThreadID.load(); }
  bool Terminated() const { return FTerminated.load(); }
  bool IsRunning() const;
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool AValue) { FFreeOnTerminate = AValue; }

  const TEvents& Events() const;

 private:
  // What the thread and the object share; the thread keeps it alive after the object is gone.
  struct TRun;
  struct TAnonymousTag {};
  TSimpleThread(TAnonymousTag, std::string AName, TSimpleThreadProcedure AProcedure);
  void StartThread(size_t AStackSize, bool AAnonymous);
  static void* ThreadProc(void* AParam);
  static void FireTerminatedOnce(TRun& ARun, TSimpleThread& ASender);

  TAutoResetEvent FEvent;
  std::shared_ptr<TRun> FRun;
  std::string FName;
  pthread_t FHandle{};
  bool FStarted = false;
  std::atomic<uint32_t> FThreadID{0};
  bool FFreeOnTerminate = false;
  std::atomic<bool> FTerminated{false};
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
