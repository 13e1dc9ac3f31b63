/*
 * Hands out fixed-size blocks, reusing released ones before calling std::malloc; a failed malloc
 * throws std::bad_alloc.
 */
#include "MemoryPool.h"

#include <cstdlib>
#include <new>

namespace velotap {

void* TMemoryPool::Get() {
  void* block = nullptr;
  if (FQueue.Pop(block)) return block;
  block = std::malloc(kBlockSize);
  if (!block) throw std::bad_alloc();
  return block;
}

void TMemoryPool::Release(void* ABlock) {
  if (ABlock) FQueue.Push(ABlock);
}

}  // namespace velotap
