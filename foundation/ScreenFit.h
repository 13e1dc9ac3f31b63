#pragma once

// Where a window goes on a screen: sized and moved into the screen's available area (the part the
// desktop's panels leave), so that a window placed for a larger screen, or a large default size on a
// small or scaled screen, is never partly off screen. Plain geometry in logical pixels; the Qt layer
// (foundation/gui/FormPosition) applies it.
// Threading: stateless, any thread.

#include <cstdint>

namespace foundation {

struct TScreenRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TScreenRect&) const = default;
};

// AWindow made at least AMinWidth x AMinHeight (where the area is that large), at most the area's
// size, then moved by the least distance that puts it wholly inside AArea.
TScreenRect FitIntoArea(const TScreenRect& AWindow, int32_t AMinWidth, int32_t AMinHeight, const TScreenRect& AArea);

// The part of AArea above a band that must stay visible (the main window's terminal while a program
// runs), when that part is at least AMinHeight high and the band starts inside the area; else AArea.
TScreenRect AreaAbove(const TScreenRect& AArea, int32_t ABandTop, int32_t AMinHeight);

}  // namespace foundation
