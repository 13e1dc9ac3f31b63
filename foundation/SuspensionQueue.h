#pragma once

// An unbounded blocking FIFO: Pop waits while the queue is empty, Push wakes every waiter.
// Threading: any number of producers and consumers; one monitor guards the items.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace foundation {

// The error of an operation that needs an item from an empty list or queue.
class EListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <typename T>
class TSuspensionQueue {
 public:
  void Push(T AItem) {
    {
      std::scoped_lock lock(FMonitor);
      FQueue.push_back(std::move(AItem));
    }
    FNotEmpty.notify_all();
  }

  T Pop() {
    std::unique_lock lock(FMonitor);
    FNotEmpty.wait(lock, [this] { return !FQueue.empty(); });
    T item = std::move(FQueue.front());
    FQueue.pop_front();
    return item;
  }

  bool Get(T& AItem) {
    std::scoped_lock lock(FMonitor);
    if (FQueue.empty()) return false;
    AItem = std::move(FQueue.front());
    FQueue.pop_front();
    return true;
  }

  T Peek() {
    std::scoped_lock lock(FMonitor);
    if (FQueue.empty()) throw EListError("Unbalanced stack or queue operation");
    return FQueue.front();
  }

  void Clear() {
    std::scoped_lock lock(FMonitor);
    FQueue.clear();
  }

  int Count() {
    std::scoped_lock lock(FMonitor);
    return static_cast<int>(FQueue.size());
  }

  bool IsEmpty() {
    std::scoped_lock lock(FMonitor);
    return FQueue.empty();
  }

 private:
  std::mutex FMonitor;  // guards FQueue
  std::condition_variable FNotEmpty;
  std::deque<T> FQueue;
};

}  // namespace foundation
