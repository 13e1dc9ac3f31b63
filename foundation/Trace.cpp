#include "Trace.h"
#include "TraceTimestamps.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "Folders.h"
#include "SimpleThread.h"
#include "SuspensionQueue.h"

namespace foundation {

namespace {

// The writer's shared state. It is never destroyed: the writer thread runs until the process ends
// and must not find its queue gone during static destruction.
//
// The writer thread simply stops when the process ends, so lines still queued would be lost: the
// last lines of a program are often the reason it failed. When the process ends (main returns or
// exit is called) the queue is drained first, and from then on every line, such as those of static
// objects' destructors, is written before Trace returns. The waits are bounded, so a sink that
// hangs cannot keep the process from ending.
class TTraceWriter {
 public:
  static TTraceWriter& Obj() {
    static TTraceWriter* writer = new TTraceWriter();
    return *writer;
  }

  void Push(std::string ALine) {
    if (InChildProcess()) return;
    {
      std::scoped_lock lock(FProgressMutex);
      ++FPushed;
    }
    FQueue.Push(std::move(ALine));
    if (FExiting.load()) Flush(kExitWait);
  }

  // Waits until every line pushed before the call is written, at most ATimeout (negative: no
  // limit). The writer thread itself never waits for itself.
  void Flush(std::chrono::milliseconds ATimeout) {
    if (InChildProcess() || FWriterThread.load() == std::this_thread::get_id()) return;
    std::unique_lock lock(FProgressMutex);
    const uint64_t target = FPushed;
    const auto written = [&] { return FWritten >= target; };
    if (ATimeout.count() < 0) {
      FProgress.wait(lock, written);
    } else {
      FProgress.wait_for(lock, ATimeout, written);
    }
  }

  int AddListener(std::function<void(const std::string&)> AListener) {
    std::scoped_lock lock(FListenerMutex);
    FListeners.emplace(++FListenerId, std::move(AListener));
    return FListenerId;
  }

  void RemoveListener(int AId) {
    std::scoped_lock lock(FListenerMutex);
    FListeners.erase(AId);
  }

 private:
  TTraceWriter() {
    const char* mode = std::getenv("ORVEX_TRACE");
    FToStderr = mode && (std::strcmp(mode, "stderr") == 0 || std::strcmp(mode, "1") == 0);
    FThread = TSimpleThread::CreateAnonymous("DebugTools", [this](TSimpleThread&) { Loop(); });
    ::pthread_atfork(nullptr, nullptr, [] { ChildProcess().store(true); });
    std::atexit([] {
      auto& writer = Obj();
      writer.FExiting.store(true);
      writer.Flush(kExitWait);
    });
  }

  static constexpr std::chrono::milliseconds kExitWait{5000};

  // A process split off by fork has no writer thread, and any lock the writer held at that moment
  // stays held in it forever: its lines are dropped without touching the queue.
  static std::atomic<bool>& ChildProcess() {
    static std::atomic<bool> child{false};
    return child;
  }
  static bool InChildProcess() { return ChildProcess().load(std::memory_order_relaxed); }

  void Loop() {
    FWriterThread.store(std::this_thread::get_id());
    for (;;) {
      std::string line = FQueue.Pop();
      try {
        Write(line);
      } catch (...) {
        // A sink that fails must not stop the trace.
      }
      {
        std::scoped_lock lock(FProgressMutex);
        ++FWritten;
      }
      FProgress.notify_all();
    }
  }

  void Write(const std::string& ALine) {
    if (!FLogOpened) {
      FLogOpened = true;
      const std::string name = TraceLogFileName();
      if (ForceDirectories(DeleteLastPart(name))) FLog = std::fopen(name.c_str(), "a");
    }
    if (FLog) {
      std::fprintf(FLog, "%s\n", ALine.c_str());
      std::fflush(FLog);
    }
    if (FToStderr) std::fprintf(stderr, "%s\n", ALine.c_str());
    std::scoped_lock lock(FListenerMutex);
    for (auto& [id, listener] : FListeners) listener(ALine);
  }

  static std::string DeleteLastPart(const std::string& APath) {
    const auto slash = APath.rfind('/');
    return slash == std::string::npos ? std::string() : APath.substr(0, slash + 1);
  }

  TSuspensionQueue<std::string> FQueue;
  std::unique_ptr<TSimpleThread> FThread;
  std::atomic<std::thread::id> FWriterThread{};
  std::atomic<bool> FExiting{false};  // the process is ending: Trace waits for its line
  bool FToStderr = false;
  bool FLogOpened = false;  // used by the writer thread only, as is FLog
  std::FILE* FLog = nullptr;

  std::mutex FProgressMutex;  // guards FPushed and FWritten
  std::condition_variable FProgress;
  uint64_t FPushed = 0;
  uint64_t FWritten = 0;

  std::mutex FListenerMutex;  // guards FListeners and FListenerId
  std::map<int, std::function<void(const std::string&)>> FListeners;
  int FListenerId = 0;
};

std::atomic<bool>& Timestamps() {
  static std::atomic<bool> on{false};
  return on;
}

std::string UtcStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03dZ ", int(millis));
  return text;
}

}  // namespace

void SetTraceTimestamps(bool AOn) { Timestamps().store(AOn); }

void Trace(const std::string& AMessage, const std::string& ATag) {
  if (Timestamps().load(std::memory_order_relaxed))
    TTraceWriter::Obj().Push(UtcStamp() + ATag + AMessage);
  else
    TTraceWriter::Obj().Push(ATag + AMessage);
}

std::string Format(const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, AFormat, copy);
  va_end(copy);
  std::string result;
  if (length > 0) {
    result.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(result.data(), result.size(), AFormat, args);
    result.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return result;
}

void TraceFlush() { TTraceWriter::Obj().Flush(std::chrono::milliseconds(-1)); }

std::string TraceLogFileName() {
  std::string program = AppFileName();
  const auto slash = program.rfind('/');
  if (slash != std::string::npos) program = program.substr(slash + 1);
  if (program.empty()) program = "orvex";
  return StateFolder() + "orvexit/" + program + ".log";
}

int AddTraceListener(std::function<void(const std::string&)> AListener) {
  return TTraceWriter::Obj().AddListener(std::move(AListener));
}

void RemoveTraceListener(int AId) { TTraceWriter::Obj().RemoveListener(AId); }

}  // namespace foundation
