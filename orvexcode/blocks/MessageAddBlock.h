#pragma once

// The request of a deferred move: FSelected goes into FTarget's container (or, when FTarget is the
// block screen, to the top level). FGeneration ties it to the block tree it was made for, so that a
// request outliving a reload is dropped instead of touching destroyed blocks.
// Threading: a plain value of the user-interface thread.

#include <cstdint>

namespace blocks {

class TBlockBase;

struct TMessageAddBlock {
  TBlockBase* FSelected = nullptr;
  TBlockBase* FTarget = nullptr;
  uint64_t FGeneration = 0;
};

}  // namespace blocks
