#pragma once

// The screen-stream worker: one compressor, created, prepared, run and read on the worker's thread
// only. Prepare(monitor) starts a fresh compressor sized to that monitor; each Execute captures the
// screen and hands every frame of the batch to OnData. Before the first Prepare, Execute produces
// nothing. The requests are lambdas posted to the worker thread's dispatcher and run one at a time
// in the order they were made; one that throws is traced and the worker goes on.
// Threading: Prepare, Execute and the Terminate calls from any thread; OnData fires on the worker
// thread, and the frame is valid only during the call. Destroying the unit stops the worker, waits
// for the request it is running, and drops the requests still queued.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <foundation/HandleComponent.h>
#include <wire/Packet.h>

#include "Tessel.h"

namespace velotap {

class TTesselUnit {
 public:
  using TDataEvent = std::function<void(TTesselUnit& ASender, wire::TPacket AFrame)>;

  // The event is fixed here, before the worker starts.
  explicit TTesselUnit(TDataEvent AOnData);
  ~TTesselUnit();
  TTesselUnit(const TTesselUnit&) = delete;
  TTesselUnit& operator=(const TTesselUnit&) = delete;

  // Monitor 0 is the first monitor XRandR lists (the whole screen without XRandR).
  void Prepare(int AMonitorIndex);
  void Execute();
  // Stops the worker without waiting for the request it runs; the requests still queued are dropped.
  void Terminate();
  // Stops the worker and waits for it to end.
  void TerminateAndWait();

 private:
  // Runs ARequest on the worker unless the unit is stopping by then.
  void Post(std::function<void()> ARequest);
  void DoPrepare(int AMonitorIndex);
  void DoExecute();

  const TDataEvent FOnData;
  std::unique_ptr<TTessel> FTessel;  // worker thread only
  std::atomic<bool> FStopping{false};
  std::shared_ptr<foundation::TDispatcher> FDispatcher;  // the worker thread's
  std::unique_ptr<foundation::THandleComponent> FWorker;  // posts to FDispatcher
  std::thread FThread;
};

}  // namespace velotap
