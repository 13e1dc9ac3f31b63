#pragma once

// OrvexCode's application core: owns the one bus facade and the options.
// Threading: created on the main thread during start-up; Initialize/Finalize on the main thread.

#include <functional>
#include <memory>

#include "Option.h"
#include "View.h"

namespace core {

class TCore {
 public:
  static TCore& Obj();

  void Initialize();
  // Ends the services in order (the serial link, then the learning-site service), delivers
  // "Finalize" at once, and makes the bus inactive.
  void Finalize();
  ~TCore();

  TView& View() { return *FView; }
  TOption& Option() { return *FOption; }
  bool IsFinalized() const { return FIsfinalized; }

  // How the one-instance services end; each service sets its own when it is created, since the
  // core sits below them. Finalize calls the serial link's first.
  std::function<void()> TerminateSerialLink;
  std::function<void()> TerminateLearningSite;

 private:
  TCore();
  bool FIsInitialized = false;
  bool FIsfinalized = false;
  std::unique_ptr<TView> FView;
  std::unique_ptr<TOption> FOption;
};

}  // namespace core
