#include "DropTarget.h"

#include <array>

#include "BlockBase.h"

namespace blocks {

namespace {

// Probes move away from the start point in steps of this many pixels.
constexpr int32_t kProbeStep = 4;
// A probe this far inside the block's left edge, past the one-pixel inset of every strip.
constexpr int32_t kEdgeInset = 8;

}  // namespace

TBlockBase* FindDropTarget(TBlockBase& AScreen, const TBlockBase& ADragged, int32_t APointerX, int32_t APointerY) {
  // The block's top edge at its left end and under the pointer, then the pointer itself.
  const std::array<std::array<int32_t, 2>, 3> starts{{{ADragged.X() + kEdgeInset, ADragged.Y()},
                                                      {APointerX, ADragged.Y()},
                                                      {APointerX, APointerY}}};
  for (int32_t distance = 0; distance <= kDropDistance; distance += kProbeStep) {
    for (const auto& start : starts) {
      // Above first: a block dropped a little low still follows the block it was meant for.
      for (const int32_t dy : {-distance, distance}) {
        if (TBlockBase* target = AScreen.FindHitArea(start[0], start[1] + dy)) return target;
        if (distance == 0) break;
      }
    }
  }
  return nullptr;
}

}  // namespace blocks
