#pragma once

// Free receive blocks of 32768 bytes, reused so that the receive path allocates nothing per packet.
// Blocks are never shrunk while the pool lives.
// Threading: owned by one thread (the connection's I/O thread); no lock.

#include <foundation/DynamicQueue.h>

namespace velotap {

class TMemoryPool {
 public:
  static constexpr int kBlockSize = 32768;

  TMemoryPool() : FQueue(false) {}
  // Pops a free block or allocates a new one (std::malloc).
  void* Get();
  void Release(void* ABlock);
  int FreeCount() { return FQueue.Count(); }

 private:
  foundation::TDynamicQueue FQueue;  // the single-thread queue frees its items with std::free
};

}  // namespace velotap
