#include "SimpleThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

TSimpleThread::TSimpleThread() : TSimpleThread(std::string()) {}

TSimpleThread::TSimpleThread(std::string AName) : TSimpleThread(std::move(AName), kDefaultStackSize, nullptr) {}

TSimpleThread::TSimpleThread(std::string AName, TSimpleThreadEvent AEventHandle)
    : TSimpleThread(std::move(AName), kDefaultStackSize, std::move(AEventHandle)) {}

TSimpleThread::TSimpleThread(std::string AName, size_t AStackSize)
    : TSimpleThread(std::move(AName), AStackSize, nullptr) {}

TSimpleThread::TSimpleThread(std::string AName, size_t AStackSize, TSimpleThreadEvent AEventHandle)
    : FOnExecute(std::move(AEventHandle)), FName(std::move(AName)) {
  StartThread(AStackSize);
}

TSimpleThread::TSimpleThread(std::string AName, TSimpleThreadEvent AEventHandle, TEvents AEvents, size_t AStackSize)
    : OnError(std::move(AEvents.OnError)),
      OnTerminated(std::move(AEvents.OnTerminated)),
      FOnExecute(std::move(AEventHandle)),
      FName(std::move(AName)) {
  StartThread(AStackSize);
}

TSimpleThread::TSimpleThread(TAnonymousTag, std::string AName, TSimpleThreadProcedure AProcedure)
    : FAnonymousProcedure(std::move(AProcedure)), FName(std::move(AName)) {
  std::scoped_lock lock(FStartMutex);
  FStarted = ::pthread_create(&FHandle, nullptr, &TSimpleThread::AnonymousThreadProc, this) == 0;
  if (!FStarted) Trace(Format("TSimpleThread.StartThread(%s) - cannot create a thread", FName.c_str()));
}

std::unique_ptr<TSimpleThread> TSimpleThread::CreateAnonymous(std::string AName, TSimpleThreadProcedure AProcedure) {
  return std::unique_ptr<TSimpleThread>(new TSimpleThread(TAnonymousTag{}, std::move(AName), std::move(AProcedure)));
}

TSimpleThread::~TSimpleThread() {
  if (!FStarted) return;
  if (::pthread_equal(FHandle, ::pthread_self())) {
    ::pthread_detach(FHandle);
    return;
  }
  FTerminated.store(true);
  FEvent.Set();
  ::pthread_join(FHandle, nullptr);
}

void TSimpleThread::StartThread(size_t AStackSize) {
  std::scoped_lock lock(FStartMutex);
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t stack = (std::max(AStackSize, kMinimumStackSize) + page - 1) / page * page;
  ::pthread_attr_setstacksize(&attributes, stack);
  // The body counts as running from here, so that a stop requested before the new thread is
  // scheduled still finds it running.
  FIsRunning.store(true);
  FStarted = ::pthread_create(&FHandle, &attributes, &TSimpleThread::ThreadProc, this) == 0;
  ::pthread_attr_destroy(&attributes);
  if (!FStarted) {
    FIsRunning.store(false);
    Trace(Format("TSimpleThread.StartThread(%s) - cannot create a thread", FName.c_str()));
  }
}

void* TSimpleThread::ThreadProc(void* AParam) {
  auto& self = *static_cast<TSimpleThread*>(AParam);
  { std::scoped_lock wait_for_constructor(self.FStartMutex); }
  self.FThreadID.store(CurrentThreadId());
  RegisterThread(self.FThreadID.load());
  try {
    self.Execute();
  } catch (const std::exception& error) {
    if (self.OnError) self.OnError(self, error.what());
    Trace(Format("TSimpleThread.do_Execute(%s) - %s", self.FName.c_str(), error.what()));
  } catch (...) {
    if (self.OnError) self.OnError(self, "unknown exception");
    Trace(Format("TSimpleThread.do_Execute(%s) - unknown exception", self.FName.c_str()));
  }
  self.FIsRunning.store(false);
  UnregisterThread(self.FThreadID.load());
  self.FireTerminatedOnce();
  Trace(Format("TSimpleThread - Terminated (%s)", self.FName.c_str()));
  return nullptr;
}

void* TSimpleThread::AnonymousThreadProc(void* AParam) {
  auto& self = *static_cast<TSimpleThread*>(AParam);
  { std::scoped_lock wait_for_constructor(self.FStartMutex); }
  self.FThreadID.store(CurrentThreadId());
  if (self.FAnonymousProcedure) self.FAnonymousProcedure(self);
  return nullptr;
}

void TSimpleThread::Execute() {
  if (FOnExecute) FOnExecute(*this);
}

void TSimpleThread::FireTerminatedOnce() {
  if (!FTerminatedFired.exchange(true) && OnTerminated) OnTerminated(*this);
}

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
  if (FTerminated.exchange(true)) return;
  FFreeOnTerminate = false;
  WakeUp();
  if (FIsRunning.load()) FireTerminatedOnce();
}

void TSimpleThread::Terminate(int ATimeoutMs) {
  if (!FTerminated.exchange(true)) WakeUp();
  if (::pthread_equal(FHandle, ::pthread_self())) return;
  const auto start = std::chrono::steady_clock::now();
  while (FIsRunning.load()) {
    if (ATimeoutMs >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ATimeoutMs)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
