#pragma once

// The screen-stream worker: one compressor, created, prepared, run and read on the scheduler's
// thread only. Prepare(monitor) starts a fresh compressor sized to that monitor; each Execute
// captures the screen and hands every frame of the batch to OnData. Before the first Prepare,
// Execute produces nothing.
// Threading: Prepare, Execute and Terminate from any thread; OnData fires on the scheduler thread,
// and the frame is valid only during the call.

#include <functional>
#include <memory>

#include <wire/Packet.h>

#include "Scheduler.h"
#include "Tessel.h"

namespace velotap {

class TTesselUnit {
 public:
  using TDataEvent = std::function<void(TTesselUnit& ASender, wire::TPacket AFrame)>;

  enum : int { tkPrepare = 1, tkExecute = 2 };

  // The event is fixed here, before the worker starts.
  explicit TTesselUnit(TDataEvent AOnData);
  ~TTesselUnit();
  TTesselUnit(const TTesselUnit&) = delete;
  TTesselUnit& operator=(const TTesselUnit&) = delete;

  // Monitor 0 is the first monitor XRandR lists (the whole screen without XRandR).
  void Prepare(int AMonitorIndex);
  void Execute();
  // Stops the worker without waiting for the task it runs.
  void Terminate();
  // Waits for the worker to end (it runs no further task).
  void TerminateAndWait();

 private:
  void do_execute(int ATask, int ATag);

  const TDataEvent FOnData;
  std::unique_ptr<TTessel> FTessel;  // scheduler thread only
  // Last: destroyed first, so the worker ends before the compressor it uses.
  std::unique_ptr<TScheduler> FScheduler;
};

}  // namespace velotap
