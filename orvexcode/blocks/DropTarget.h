#pragma once

// Where a dragged block goes: the drop strip (as the tree's FindHitArea knows them) nearest to
// the dragged block's top edge or to the pointer, within kDropDistance pixels up or down. A student
// lets go of a block where it looks right, with the pointer on its caption; a corner that must land
// in a 16-pixel strip misses most natural drops.
// Threading: the user-interface thread only.

#include <cstdint>

namespace blocks {

class TBlockBase;

// How far above or below a strip a drop still finds it.
constexpr int32_t kDropDistance = 24;

// The target among the blocks of AScreen for ADragged with the pointer at (APointerX, APointerY),
// or null: the strip nearest to the block's top edge, else the one nearest to the pointer.
TBlockBase* FindDropTarget(TBlockBase& AScreen, const TBlockBase& ADragged, int32_t APointerX, int32_t APointerY);

}  // namespace blocks
