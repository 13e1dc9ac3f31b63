#pragma once

// The help call's core: owns the bus facade, ties the text client's events and those of the
// remote-control link to the bus, and ends the call once (Finalize): tells everyone, stops the bus
// and the link, withdraws the question's documents unless the question was filed, and stops remote
// control.
// Threading: the main thread only; the text client's events reach the bus as posted messages.

#include <atomic>
#include <cstdint>
#include <functional>

#include "View.h"

namespace velotap {

// The connection number of the teacher who took the question (0 until one does).
extern std::atomic<int32_t> TakerID;

class TCore {
 public:
  TCore();
  ~TCore();
  static TCore& Obj();

  void Initialize();
  void Finalize();
  // The student agreed to remote control: a new link to the relay server of the options.
  void AcceptRemote();
  bool IsFinalized() const { return FIsFinalized; }
  TView& View() { return FView; }

  // Runs during Finalize after the link is down, to withdraw the documents; by default the
  // document manager's Terminate.
  std::function<void()> OnTerminateDocuments;

 private:
  bool FIsInitialized = false;
  bool FIsFinalized = false;
  TView FView;
};

}  // namespace velotap
