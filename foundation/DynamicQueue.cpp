/*
 * Keeps a singly linked list of owned nodes with a raw tail pointer, so pushes and pops take
 * constant time. The multi-thread queue runs each base list operation under its recursive lock,
 * and TDynamicQueue picks one variant at construction and forwards every call to it.
 */
#include "DynamicQueue.h"

#include <cstdlib>

namespace foundation {

TDynamicQueueForSingleThread::~TDynamicQueueForSingleThread() { FreeNodes(); }

// Frees the nodes one by one: letting the unique_ptr chain unwind would recurse once per node.
void TDynamicQueueForSingleThread::FreeNodes() {
  while (FHead) FHead = std::move(FHead->Next);
  // FTail pointed into the freed nodes, so it and the count are reset to describe an empty list.
  FTail = nullptr;
  FCount = 0;
}

void TDynamicQueueForSingleThread::Clear() {
  void* item;
  while (Pop(item)) std::free(item);
}

void TDynamicQueueForSingleThread::Clear(const TSimpleIterateProcedure& AProcedure) {
  void* item;
  while (Pop(item)) {
    AProcedure(item);
    std::free(item);
  }
}

void TDynamicQueueForSingleThread::Push(void* AItem) {
  // On an empty queue the new node becomes the head as well, so head and tail both point to it.
  auto node = std::make_unique<TNode>(TNode{AItem, nullptr});
  TNode* raw = node.get();
  if (FTail) {
    FTail->Next = std::move(node);
  } else {
    FHead = std::move(node);
  }
  FTail = raw;
  ++FCount;
}

bool TDynamicQueueForSingleThread::Pop(void*& AItem) {
  if (!FHead) {
    // An empty queue yields a null item along with false.
    AItem = nullptr;
    return false;
  }
  AItem = FHead->Item;
  FHead = std::move(FHead->Next);
  // When the last node leaves, FTail is cleared too, since it pointed at the node just released.
  if (!FHead) FTail = nullptr;
  --FCount;
  return true;
}

// Null comes both from an empty queue and from a pushed null item, so GetIsEmpty is the test for
// emptiness.
void* TDynamicQueueForSingleThread::Peek() { return FHead ? FHead->Item : nullptr; }

void TDynamicQueueForSingleThread::SimpleIterate(const TSimpleIterateProcedure& AProcedure) {
  for (TNode* node = FHead.get(); node; node = node->Next.get()) AProcedure(node->Item);
}

void TDynamicQueueForSingleThread::Iterate(const TIterateProcedure& AProcedure) {
  bool stop = false;
  // AStop is read after each call, so the item on which the procedure sets it is the last one
  // visited.
  for (TNode* node = FHead.get(); node && !stop; node = node->Next.get()) AProcedure(node->Item, stop);
}

TDynamicQueueForMultiThread::~TDynamicQueueForMultiThread() {
  std::scoped_lock lock(FCS);
  // Only the nodes are released here, never the items; the base destructor then finds an empty
  // list.
  FreeNodes();
}

int TDynamicQueueForMultiThread::GetCount() {
  std::scoped_lock lock(FCS);
  return FCount;
}

bool TDynamicQueueForMultiThread::GetIsEmpty() {
  std::scoped_lock lock(FCS);
  return FHead == nullptr;
}

void TDynamicQueueForMultiThread::Clear() {
  std::scoped_lock lock(FCS);
  FreeNodes();
}

void TDynamicQueueForMultiThread::Clear(const TSimpleIterateProcedure& AProcedure) {
  std::scoped_lock lock(FCS);
  // Each item is handed to the procedure under the lock before the nodes are released, and the
  // items themselves are not freed.
  for (TNode* node = FHead.get(); node; node = node->Next.get()) AProcedure(node->Item);
  FreeNodes();
}

void TDynamicQueueForMultiThread::Push(void* AItem) {
  std::scoped_lock lock(FCS);
  TDynamicQueueForSingleThread::Push(AItem);
}

bool TDynamicQueueForMultiThread::Pop(void*& AItem) {
  std::scoped_lock lock(FCS);
  return TDynamicQueueForSingleThread::Pop(AItem);
}

void* TDynamicQueueForMultiThread::Peek() {
  std::scoped_lock lock(FCS);
  return TDynamicQueueForSingleThread::Peek();
}

void TDynamicQueueForMultiThread::SimpleIterate(const TSimpleIterateProcedure& AProcedure) {
  std::scoped_lock lock(FCS);
  TDynamicQueueForSingleThread::SimpleIterate(AProcedure);
}

void TDynamicQueueForMultiThread::Iterate(const TIterateProcedure& AProcedure) {
  std::scoped_lock lock(FCS);
  TDynamicQueueForSingleThread::Iterate(AProcedure);
}

TDynamicQueue::TDynamicQueue(bool ANeedThreadSafe) {
  if (ANeedThreadSafe) {
    FQueue = std::make_unique<TDynamicQueueForMultiThread>();
  } else {
    FQueue = std::make_unique<TDynamicQueueForSingleThread>();
  }
}

}  // namespace foundation
