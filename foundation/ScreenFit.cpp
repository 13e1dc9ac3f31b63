/*
 * Pure clamping arithmetic on rectangles, with no screen queries.
 */
#include "ScreenFit.h"

#include <algorithm>

namespace foundation {

TScreenRect FitIntoArea(const TScreenRect& AWindow, int32_t AMinWidth, int32_t AMinHeight, const TScreenRect& AArea) {
  TScreenRect result = AWindow;
  // The area limit is applied last, so it beats the minimum: width 1200, minimum 800 and area 1000
  // give 1000.
  result.Width = std::min(std::max(result.Width, AMinWidth), AArea.Width);
  result.Height = std::min(std::max(result.Height, AMinHeight), AArea.Height);
  // The width now fits the area, so the bounds never cross: area 0..1000 moves a window at 900,
  // width 300, to 700.
  result.Left = std::clamp(result.Left, AArea.Left, AArea.Left + AArea.Width - result.Width);
  result.Top = std::clamp(result.Top, AArea.Top, AArea.Top + AArea.Height - result.Height);
  return result;
}

TScreenRect AreaAbove(const TScreenRect& AArea, int32_t ABandTop, int32_t AMinHeight) {
  if (ABandTop <= AArea.Top || ABandTop >= AArea.Top + AArea.Height) return AArea;
  if (ABandTop - AArea.Top < AMinHeight) return AArea;
  return {AArea.Left, AArea.Top, AArea.Width, ABandTop - AArea.Top};
}

}  // namespace foundation
