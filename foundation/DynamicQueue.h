#pragma once

// A FIFO of untyped item pointers in two variants: one without a lock that belongs to one thread,
// and one whose every operation runs under a re-entrant lock.
//
// The variants clear differently, and callers rely on the difference: the single-thread queue
// releases each remaining item with std::free (so its items must be malloc'ed blocks when it may
// be cleared non-empty), while the multi-thread queue frees only its nodes and leaves the items to
// their owner (who can dispose of them through Clear(AProcedure)).

#include <functional>
#include <memory>
#include <mutex>

namespace foundation {

using TSimpleIterateProcedure = std::function<void(void* AItem)>;
using TIterateProcedure = std::function<void(void* AItem, bool& AStop)>;

class TDynamicQueueBase {
 public:
  virtual ~TDynamicQueueBase() = default;
  virtual int GetCount() = 0;
  virtual bool GetIsEmpty() = 0;
  virtual void Clear() = 0;
  virtual void Clear(const TSimpleIterateProcedure& AProcedure) = 0;
  virtual void Push(void* AItem) = 0;
  virtual bool Pop(void*& AItem) = 0;
  virtual void* Peek() = 0;
  virtual void SimpleIterate(const TSimpleIterateProcedure& AProcedure) = 0;
  virtual void Iterate(const TIterateProcedure& AProcedure) = 0;
};

// Threading: owned by one thread; no lock.
class TDynamicQueueForSingleThread : public TDynamicQueueBase {
 public:
  ~TDynamicQueueForSingleThread() override;
  int GetCount() override { return FCount; }
  bool GetIsEmpty() override { return FHead == nullptr; }
  void Clear() override;
  void Clear(const TSimpleIterateProcedure& AProcedure) override;
  void Push(void* AItem) override;
  bool Pop(void*& AItem) override;
  void* Peek() override;
  void SimpleIterate(const TSimpleIterateProcedure& AProcedure) override;
  void Iterate(const TIterateProcedure& AProcedure) override;

 protected:
  struct TNode {
    void* Item;
    std::unique_ptr<TNode> Next;
  };
  void FreeNodes();

  int FCount = 0;
  std::unique_ptr<TNode> FHead;
  TNode* FTail = nullptr;
};

// Threading: any thread; FCS guards the nodes and is held while procedures run.
class TDynamicQueueForMultiThread : public TDynamicQueueForSingleThread {
 public:
  ~TDynamicQueueForMultiThread() override;
  int GetCount() override;
  bool GetIsEmpty() override;
  void Clear() override;
  void Clear(const TSimpleIterateProcedure& AProcedure) override;
  void Push(void* AItem) override;
  bool Pop(void*& AItem) override;
  void* Peek() override;
  void SimpleIterate(const TSimpleIterateProcedure& AProcedure) override;
  void Iterate(const TIterateProcedure& AProcedure) override;

 private:
  std::recursive_mutex FCS;
};

class TDynamicQueue {
 public:
  explicit TDynamicQueue(bool ANeedThreadSafe);
  ~TDynamicQueue() { FQueue->Clear(); }
  TDynamicQueue(const TDynamicQueue&) = delete;
  TDynamicQueue& operator=(const TDynamicQueue&) = delete;

  void Push(void* AItem) { FQueue->Push(AItem); }
  bool Pop(void*& AItem) { return FQueue->Pop(AItem); }
  void* Peek() { return FQueue->Peek(); }
  void SimpleIterate(const TSimpleIterateProcedure& AProcedure) { FQueue->SimpleIterate(AProcedure); }
  void Iterate(const TIterateProcedure& AProcedure) { FQueue->Iterate(AProcedure); }
  void Clear() { FQueue->Clear(); }
  void Clear(const TSimpleIterateProcedure& AProcedure) { FQueue->Clear(AProcedure); }
  int Count() { return FQueue->GetCount(); }
  bool IsEmpty() { return FQueue->GetIsEmpty(); }

 private:
  std::unique_ptr<TDynamicQueueBase> FQueue;
};

}  // namespace foundation
