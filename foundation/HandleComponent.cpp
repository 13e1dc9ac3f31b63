/*
 * Wraps each posted task so that it runs only while the component's alive flag still exists.
 */
#include "HandleComponent.h"

namespace foundation {

THandleComponent::THandleComponent() : THandleComponent(TDispatcher::Current()) {}

THandleComponent::THandleComponent(std::shared_ptr<TDispatcher> ADispatcher)
    : FDispatcher(std::move(ADispatcher)), FAlive(std::make_shared<bool>(true)) {}

THandleComponent::~THandleComponent() = default;

bool THandleComponent::PostTask(std::function<void()> ATask) {
  std::weak_ptr<bool> alive = FAlive;
  return FDispatcher->Post([alive, task = std::move(ATask)] {
    // FAlive dies with the component, so a task that runs after destruction finds the weak
    // reference expired and is skipped.
    if (alive.lock()) task();
  });
}

}  // namespace foundation
