#pragma once

// A locked FIFO of typed items; Peek on an empty queue gives the default value of T.
// Threading: any thread; one re-entrant lock guards the items and is held while Iterate runs.

#include <deque>
#include <functional>
#include <mutex>

namespace foundation {

template <typename T>
class TThreadQueue {
 public:
  void Push(T AItem) {
    std::scoped_lock lock(FCS);
    FQueue.push_back(std::move(AItem));
  }

  bool Pop(T& AItem) {
    std::scoped_lock lock(FCS);
    if (FQueue.empty()) return false;
    AItem = std::move(FQueue.front());
    FQueue.pop_front();
    return true;
  }

  T Peek() {
    std::scoped_lock lock(FCS);
    return FQueue.empty() ? T{} : FQueue.front();
  }

  // Visits the items oldest first until the procedure sets its stop flag.
  void Iterate(const std::function<void(const T&, bool& AStop)>& AProcedure) {
    std::scoped_lock lock(FCS);
    bool stop = false;
    for (const T& item : FQueue) {
      AProcedure(item, stop);
      if (stop) break;
    }
  }

  void Clear() {
    std::scoped_lock lock(FCS);
    FQueue.clear();
  }

  int Count() {
    std::scoped_lock lock(FCS);
    return static_cast<int>(FQueue.size());
  }

  bool IsEmpty() { return Count() <= 0; }

 private:
  std::recursive_mutex FCS;  // guards FQueue
  std::deque<T> FQueue;
};

}  // namespace foundation
