#pragma once

// A component with a posting target on the thread that created it: the stand-in for an object that
// owns a hidden window. Tasks posted through it run on that thread's dispatcher and are dropped when
// the component has been destroyed in between.
// Threading: created and destroyed on its owner thread; PostTask from any thread.

#include <functional>
#include <memory>

#include "Dispatcher.h"

namespace foundation {

class THandleComponent {
 public:
  // Posts to the calling thread's dispatcher.
  THandleComponent();
  // Posts to ADispatcher, whichever thread creates the component.
  explicit THandleComponent(std::shared_ptr<TDispatcher> ADispatcher);
  virtual ~THandleComponent();
  THandleComponent(const THandleComponent&) = delete;
  THandleComponent& operator=(const THandleComponent&) = delete;

  // Posts ATask to the owner thread; returns false when posting failed (the task is dropped).
  bool PostTask(std::function<void()> ATask);
  const std::shared_ptr<TDispatcher>& Dispatcher() const { return FDispatcher; }

 private:
  std::shared_ptr<TDispatcher> FDispatcher;
  std::shared_ptr<bool> FAlive;  // tasks hold a weak reference and skip when it has gone
};

}  // namespace foundation
