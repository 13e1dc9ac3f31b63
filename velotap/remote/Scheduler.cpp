#include "Scheduler.h"

#include <exception>

#include <foundation/SimpleThread.h>
#include <foundation/Trace.h>

namespace velotap {

namespace {
constexpr int kIdleWaitMs = 1;
}

TScheduler::TScheduler(TTaskEvent AOnTask, TRepeatEvent AOnRepeat)
    : FOnTask(std::move(AOnTask)), FOnRepeat(std::move(AOnRepeat)) {
  FSimpleThread = std::make_unique<foundation::TSimpleThread>(
      "Scheduler", [this](foundation::TSimpleThread& AThread) { Execute(AThread); });
}

TScheduler::~TScheduler() {
  FSimpleThread->TerminateNow();
  FSimpleThread.reset();
  FQueue.Clear();
}

void TScheduler::Add(int ATask) { Push({ATask, {}, nullptr, 0, 0}); }
void TScheduler::Add(const std::string& AText) { Push({0, AText, nullptr, 0, 0}); }
void TScheduler::Add(int ATask, const std::string& AText) { Push({ATask, AText, nullptr, 0, 0}); }
void TScheduler::Add(int ATask, void* AData) { Push({ATask, {}, AData, 0, 0}); }
void TScheduler::Add(int ATask, const std::string& AText, void* AData, int ASize, int ATag) {
  Push({ATask, AText, AData, ASize, ATag});
}

void TScheduler::Push(TTaskOfScheduler ATask) {
  FQueue.Push(std::move(ATask));
  FSimpleThread->WakeUp();
}

void TScheduler::Sleep(int ATimeOutMs) { FSimpleThread->Sleep(ATimeOutMs); }
void TScheduler::Terminate() { FSimpleThread->Terminate(); }
void TScheduler::TerminateNow() { FSimpleThread->TerminateNow(); }
void TScheduler::TerminateAndWait() { FSimpleThread->TerminateAndWait(); }

void TScheduler::Execute(foundation::TSimpleThread& AThread) {
  while (!AThread.Terminated()) {
    TTaskOfScheduler task;
    if (FQueue.Pop(task) && FOnTask) {
      try {
        FOnTask(*this, task.Task, task.Text, task.Data, task.Size, task.Tag);
      } catch (const std::exception& e) {
        foundation::Trace(std::string("TScheduler.Execute - ") + e.what());
      } catch (...) {
        foundation::Trace("TScheduler.Execute - unknown error");
      }
    }
    if (FIsStarted && FOnRepeat) {
      FOnRepeat(*this);
    } else {
      AThread.Sleep(kIdleWaitMs);
    }
  }
  FQueue.Clear();
}

}  // namespace velotap
