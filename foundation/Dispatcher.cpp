#include "Dispatcher.h"

#include <algorithm>

namespace foundation {

namespace {

bool Later(const auto& A, const auto& B) {
  return A.Due != B.Due ? A.Due > B.Due : A.Sequence > B.Sequence;
}

std::mutex& MainMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TDispatcher>& MainSlot() {
  static std::shared_ptr<TDispatcher> slot;
  return slot;
}

// The process's main thread, noted while the program loads (on that thread, before any other
// thread can exist), so that a worker that asks for the main dispatcher first cannot become its
// owner.
const std::thread::id& MainThreadId() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}
[[gnu::constructor]] void NoteMainThread() { MainThreadId(); }

}  // namespace

TDispatcher::TDispatcher() : FOwner(std::this_thread::get_id()) {}

TDispatcher::TDispatcher(std::thread::id AOwner) : FOwner(AOwner) {}

std::shared_ptr<TDispatcher> TDispatcher::Current() {
  thread_local std::shared_ptr<TDispatcher> current =
      std::this_thread::get_id() == MainThreadId() ? Main() : std::make_shared<TDispatcher>();
  return current;
}

std::shared_ptr<TDispatcher> TDispatcher::Main() {
  std::scoped_lock lock(MainMutex());
  auto& main = MainSlot();
  if (!main) main = std::make_shared<TDispatcher>(MainThreadId());
  return main;
}

bool TDispatcher::Post(TTask ATask) {
  {
    std::scoped_lock lock(FMutex);
    FTasks.push_back(std::move(ATask));
  }
  FWake.notify_all();
  NotifyPosted();
  return true;
}

bool TDispatcher::PostDelayed(std::chrono::milliseconds ADelay, TTask ATask) {
  {
    std::scoped_lock lock(FMutex);
    FTimed.push_back({TClock::now() + ADelay, ++FSequence, std::move(ATask)});
    std::push_heap(FTimed.begin(), FTimed.end(), [](const auto& A, const auto& B) { return Later(A, B); });
  }
  FWake.notify_all();
  NotifyPosted();
  return true;
}

void TDispatcher::NotifyPosted() {
  std::function<void()> onPosted;
  {
    std::scoped_lock lock(FMutex);
    onPosted = FOnPosted;
  }
  if (onPosted) onPosted();
}

void TDispatcher::SetOnPosted(std::function<void()> AOnPosted) {
  std::scoped_lock lock(FMutex);
  FOnPosted = std::move(AOnPosted);
}

size_t TDispatcher::ProcessPending() {
  // One pass runs what was queued when it began. A task posted meanwhile (also one that posts
  // itself again) waits for the next pass, so the caller's loop, Qt's among them, gets its turn.
  size_t queued = 0;
  {
    std::scoped_lock lock(FMutex);
    const auto now = TClock::now();
    // Timers that have come due join the queue behind what was posted before them.
    while (!FTimed.empty() && FTimed.front().Due <= now) {
      std::pop_heap(FTimed.begin(), FTimed.end(), [](const auto& A, const auto& B) { return Later(A, B); });
      FTasks.push_back(std::move(FTimed.back().Task));
      FTimed.pop_back();
    }
    queued = FTasks.size();
  }
  size_t ran = 0;
  while (ran < queued) {
    TTask task;
    {
      std::scoped_lock lock(FMutex);
      if (FTasks.empty()) break;
      task = std::move(FTasks.front());
      FTasks.pop_front();
    }
    task();
    ++ran;
  }
  return ran;
}

void TDispatcher::ProcessFor(std::chrono::milliseconds ATimeout) {
  const auto deadline = TClock::now() + ATimeout;
  for (;;) {
    ProcessPending();
    std::unique_lock lock(FMutex);
    if (FQuit) {
      FQuit = false;
      return;
    }
    auto wakeAt = deadline;
    if (!FTimed.empty()) wakeAt = std::min(wakeAt, FTimed.front().Due);
    if (TClock::now() >= deadline) return;
    FWake.wait_until(lock, wakeAt, [&] { return FQuit || !FTasks.empty(); });
  }
}

void TDispatcher::Run() {
  for (;;) {
    ProcessPending();
    std::unique_lock lock(FMutex);
    if (FQuit) {
      FQuit = false;
      return;
    }
    if (!FTimed.empty()) {
      FWake.wait_until(lock, FTimed.front().Due, [&] { return FQuit || !FTasks.empty(); });
    } else {
      FWake.wait(lock, [&] { return FQuit || !FTasks.empty(); });
    }
  }
}

void TDispatcher::Quit() {
  {
    std::scoped_lock lock(FMutex);
    FQuit = true;
  }
  FWake.notify_all();
  NotifyPosted();
}

std::optional<std::chrono::milliseconds> TDispatcher::NextDueIn() {
  std::scoped_lock lock(FMutex);
  if (!FTasks.empty()) return std::chrono::milliseconds(0);
  if (FTimed.empty()) return std::nullopt;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(FTimed.front().Due - TClock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace foundation
