#include "SimpleThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <vector>
#include <thread>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Trace.h"

namespace foundation {

namespace {

// Stacks below this are raised to it: exceptions and trace formatting need more than the nominal
// 32 KiB, and Linux commits stack pages only when they are touched, so a worker stays cheap.
constexpr size_t kMinimumStackSize = 256 * 1024;

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

struct TPriorityRegistry {
  std::mutex Lock;  // guards Threads and Priority
  std::vector<uint32_t> Threads;
  int Priority = 0;

  static TPriorityRegistry& Obj() {
    static TPriorityRegistry* registry = new TPriorityRegistry();
    return *registry;
  }
};

int NiceFor(int APriority) { return std::clamp(-APriority * 5, -20, 19); }

}  // namespace

struct TSimpleThread::TRun {
  TSimpleThreadEvent Work;
  TSimpleThreadProcedure Anonymous;  // the work of the anonymous-procedure form
  TEvents Events;
  bool IsAnonymous = false;
  std::atomic<bool> IsRunning{false};
  std::atomic<bool> TerminatedFired{false};
  // Cleared by the destructor when the body destroys its own object. Only the thread itself
  // destroys the object while the thread runs (any other thread waits for the end first), so the
  // thread reads it without a lock.
  std::atomic<TSimpleThread*> Owner{nullptr};
  std::string Name;  // the name when the thread started, for the lines written after the object is gone

  std::mutex Lock;  // guards Started and Finished
  std::condition_variable Changed;
  bool Started = false;   // the thread has stored its id
  bool Finished = false;  // the thread procedure has done everything, OnTerminated included
};

TSimpleThread::TSimpleThread() : TSimpleThread(std::string()) {}

TSimpleThread::TSimpleThread(std::string AName) : TSimpleThread(std::move(AName), kDefaultStackSize, nullptr) {}

TSimpleThread::TSimpleThread(std::string AName, TSimpleThreadEvent AEventHandle)
    : TSimpleThread(std::move(AName), kDefaultStackSize, std::move(AEventHandle)) {}

TSimpleThread::TSimpleThread(std::string AName, size_t AStackSize)
    : TSimpleThread(std::move(AName), AStackSize, nullptr) {}

TSimpleThread::TSimpleThread(std::string AName, size_t AStackSize, TSimpleThreadEvent AEventHandle)
    : TSimpleThread(std::move(AName), std::move(AEventHandle), TEvents{}, AStackSize) {}

TSimpleThread::TSimpleThread(std::string AName, TSimpleThreadEvent AEventHandle, TEvents AEvents, size_t AStackSize)
    : FRun(std::make_shared<TRun>()), FName(std::move(AName)) {
  FRun->Work = std::move(AEventHandle);
  FRun->Events = std::move(AEvents);
  StartThread(AStackSize, false);
}

TSimpleThread::TSimpleThread(TAnonymousTag, std::string AName, TSimpleThreadProcedure AProcedure)
    : FRun(std::make_shared<TRun>()), FName(std::move(AName)) {
  FRun->Anonymous = std::move(AProcedure);
  FRun->IsAnonymous = true;
  StartThread(0, true);
}

std::unique_ptr<TSimpleThread> TSimpleThread::CreateAnonymous(std::string AName, TSimpleThreadProcedure AProcedure) {
  return std::unique_ptr<TSimpleThread>(new TSimpleThread(TAnonymousTag{}, std::move(AName), std::move(AProcedure)));
}

TSimpleThread::~TSimpleThread() {
  if (!FStarted) return;
  if (::pthread_equal(FHandle, ::pthread_self())) {
    // The body destroys its own object: the thread goes on with the shared state alone.
    FRun->Owner.store(nullptr);
    ::pthread_detach(FHandle);
    return;
  }
  FTerminated.store(true);
  FEvent.Set();
  ::pthread_join(FHandle, nullptr);
}

// Starts the thread and waits until it has stored its id, so that ThreadID is known when the
// constructor returns. The lock is held across pthread_create, so the thread also finds FHandle
// stored before its body runs.
void TSimpleThread::StartThread(size_t AStackSize, bool AAnonymous) {
  FRun->Owner.store(this);
  FRun->Name = FName;
  std::unique_lock lock(FRun->Lock);
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  if (!AAnonymous) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t stack = (std::max(AStackSize, kMinimumStackSize) + page - 1) / page * page;
    ::pthread_attr_setstacksize(&attributes, stack);
    // The body counts as running from here, so that a stop requested before the new thread is
    // scheduled still finds it running.
    FRun->IsRunning.store(true);
  }
  auto* run = new std::shared_ptr<TRun>(FRun);
  FStarted = ::pthread_create(&FHandle, &attributes, &TSimpleThread::ThreadProc, run) == 0;
  ::pthread_attr_destroy(&attributes);
  if (!FStarted) {
    delete run;
    FRun->IsRunning.store(false);
    FRun->Finished = true;
    Trace(Format("TSimpleThread.StartThread(%s) - cannot create a thread", FName.c_str()));
    return;
  }
  FRun->Changed.wait(lock, [&] { return FRun->Started; });
}

void* TSimpleThread::ThreadProc(void* AParam) {
  const std::shared_ptr<TRun> run = std::move(*static_cast<std::shared_ptr<TRun>*>(AParam));
  delete static_cast<std::shared_ptr<TRun>*>(AParam);
  const uint32_t id = CurrentThreadId();
  if (!run->IsAnonymous) RegisterThread(id);
  {
    std::scoped_lock lock(run->Lock);
    run->Owner.load()->FThreadID.store(id);
    run->Started = true;
  }
  run->Changed.notify_all();

  // From here on the object may be destroyed by the work itself; the work and the events are
  // called from the shared state, and the object only while it is there.
  if (run->IsAnonymous) {
    if (run->Anonymous) run->Anonymous(*run->Owner.load());
  } else {
    const auto reportError = [&](const std::string& AMessage) {
      TSimpleThread* owner = run->Owner.load();
      if (owner && run->Events.OnError) run->Events.OnError(*owner, AMessage);
      Trace(Format("TSimpleThread.do_Execute(%s) - %s", (owner ? owner->FName : run->Name).c_str(), AMessage.c_str()));
    };
    try {
      if (run->Work) run->Work(*run->Owner.load());
    } catch (const std::exception& error) {
      reportError(error.what());
    } catch (...) {
      reportError("unknown exception");
    }
    run->IsRunning.store(false);
    UnregisterThread(id);
    TSimpleThread* owner = run->Owner.load();
    if (owner) FireTerminatedOnce(*run, *owner);
    Trace(Format("TSimpleThread - Terminated (%s)", (owner ? owner->FName : run->Name).c_str()));
  }
  {
    std::scoped_lock lock(run->Lock);
    run->Finished = true;
  }
  run->Changed.notify_all();
  return nullptr;
}

void TSimpleThread::FireTerminatedOnce(TRun& ARun, TSimpleThread& ASender) {
  if (!ARun.TerminatedFired.exchange(true) && ARun.Events.OnTerminated) ARun.Events.OnTerminated(ASender);
}

bool TSimpleThread::IsRunning() const { return FRun->IsRunning.load(); }

const TSimpleThread::TEvents& TSimpleThread::Events() const { return FRun->Events; }

void TSimpleThread::Sleep(int ATimeOutMs) {
  if (FTerminated.load()) return;
  FEvent.Wait(std::chrono::milliseconds(std::max(ATimeOutMs, 0)));
}

void TSimpleThread::SleepTight() {
  if (FTerminated.load()) return;
  FEvent.Wait(std::chrono::milliseconds(-1));
}

void TSimpleThread::WakeUp() { FEvent.Set(); }

void TSimpleThread::Terminate() {
  FTerminated.store(true);
  WakeUp();
}

void TSimpleThread::TerminateNow() {
  if (FTerminated.load()) return;
  // The event is claimed for the caller before the body can see the flag: a body that noticed it
  // and ended first would otherwise fire the event on its own thread.
  const bool fire = FRun->IsRunning.load() && !FRun->TerminatedFired.exchange(true);
  FTerminated.store(true);
  FFreeOnTerminate = false;
  WakeUp();
  if (fire && FRun->Events.OnTerminated) FRun->Events.OnTerminated(*this);
}

void TSimpleThread::Terminate(int ATimeoutMs) {
  if (!FTerminated.exchange(true)) WakeUp();
  if (!FStarted || ::pthread_equal(FHandle, ::pthread_self())) return;
  std::unique_lock lock(FRun->Lock);
  const auto finished = [&] { return FRun->Finished; };
  if (ATimeoutMs < 0) {
    FRun->Changed.wait(lock, finished);
  } else {
    FRun->Changed.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), finished);
  }
}

void RegisterThread(uint32_t AThreadID) {
  auto& registry = TPriorityRegistry::Obj();
  std::scoped_lock lock(registry.Lock);
  if (registry.Priority != 0) ApplyThreadPriority(AThreadID, registry.Priority);
  registry.Threads.push_back(AThreadID);
}

void UnregisterThread(uint32_t AThreadID) {
  auto& registry = TPriorityRegistry::Obj();
  std::scoped_lock lock(registry.Lock);
  auto found = std::find(registry.Threads.begin(), registry.Threads.end(), AThreadID);
  if (found != registry.Threads.end()) registry.Threads.erase(found);
}

void SetThreadsPriority(int APriority) {
  auto& registry = TPriorityRegistry::Obj();
  std::scoped_lock lock(registry.Lock);
  if (registry.Priority == APriority) return;
  registry.Priority = APriority;
  for (uint32_t thread : registry.Threads) ApplyThreadPriority(thread, APriority);
}

void SetThreadsPriorityHighest() { SetThreadsPriority(2); }

int ThreadsPriority() {
  auto& registry = TPriorityRegistry::Obj();
  std::scoped_lock lock(registry.Lock);
  return registry.Priority;
}

bool ApplyThreadPriority(uint32_t AThreadID, int APriority) {
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(AThreadID), NiceFor(APriority)) == 0) return true;
  Trace(Format("SetThreadPriority(%u, %d) - %s", AThreadID, APriority, std::strerror(errno)));
  return false;
}

}  // namespace foundation
