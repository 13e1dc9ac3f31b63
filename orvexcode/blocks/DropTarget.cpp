#include "DropTarget.h"

#include "BlockBase.h"

namespace blocks {

namespace {

// Probes move away from the start point in steps of this many pixels.
constexpr int32_t kProbeStep = 4;
// A probe this far inside the block's left edge, past the one-pixel inset of every strip.
constexpr int32_t kEdgeInset = 8;
// A block fits best after another when its top edge meets the other's bottom, which lies just below
// the other's 16-row strip: probing half a strip higher makes "a little high" and "a little low"
// count alike.
constexpr int32_t kStripMiddle = 8;

TBlockBase* Nearest(TBlockBase& AScreen, const int32_t (&AStarts)[][2], size_t ACount) {
  for (int32_t distance = 0; distance <= kDropDistance; distance += kProbeStep) {
    for (size_t i = 0; i < ACount; ++i) {
      for (const int32_t dy : {-distance, distance}) {
        if (TBlockBase* target = AScreen.FindHitArea(AStarts[i][0], AStarts[i][1] + dy)) return target;
        if (distance == 0) break;
      }
    }
  }
  return nullptr;
}

}  // namespace

TBlockBase* FindDropTarget(TBlockBase& AScreen, const TBlockBase& ADragged, int32_t APointerX, int32_t APointerY) {
  // The block's top edge decides where it goes, at its left end or under the pointer (a block
  // held far right may start left of every strip); the pointer itself only when nothing is near
  // the top edge.
  const int32_t edge = ADragged.Y() - kStripMiddle;
  const int32_t topEdge[][2] = {{ADragged.X() + kEdgeInset, edge}, {APointerX, edge}};
  if (TBlockBase* target = Nearest(AScreen, topEdge, 2)) return target;
  const int32_t pointer[][2] = {{APointerX, APointerY}};
  return Nearest(AScreen, pointer, 1);
}

}  // namespace blocks
