#pragma once

// What the blocks need of a drawing surface. The panel implements it over QPainter; tests record
// the calls. Coordinates are canvas pixels; colours are 0x00BBGGRR.
// Threading: used on the user-interface thread only.

#include <cstdint>
#include <string>

namespace blocks {

using TColor = uint32_t;

constexpr TColor RGBColor(uint32_t ARed, uint32_t AGreen, uint32_t ABlue) { return ARed | (AGreen << 8) | (ABlue << 16); }
constexpr uint32_t RedOf(TColor AColor) { return AColor & 0xFF; }
constexpr uint32_t GreenOf(TColor AColor) { return (AColor >> 8) & 0xFF; }
constexpr uint32_t BlueOf(TColor AColor) { return (AColor >> 16) & 0xFF; }

inline constexpr TColor clBlack = RGBColor(0x00, 0x00, 0x00);
inline constexpr TColor clWhite = RGBColor(0xFF, 0xFF, 0xFF);
inline constexpr TColor clSilver = RGBColor(0xC0, 0xC0, 0xC0);
inline constexpr TColor clRed = RGBColor(0xFF, 0x00, 0x00);

// A rectangle by its four edges. PointInRect counts all four edges as inside; a rectangle whose
// right edge lies left of its left edge contains no point.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  static constexpr TRect Empty() { return {0, 0, -1, -1}; }
  bool IsEmpty() const { return Right < Left || Bottom < Top; }
  TRect Moved(int32_t ADx, int32_t ADy) const { return {Left + ADx, Top + ADy, Right + ADx, Bottom + ADy}; }
  bool operator==(const TRect&) const = default;
};

inline bool PointInRect(int32_t AX, int32_t AY, const TRect& ARect) {
  return ARect.Left <= AX && AX <= ARect.Right && ARect.Top <= AY && AY <= ARect.Bottom;
}

class TBlockPainter {
 public:
  virtual ~TBlockPainter() = default;
  // The rectangle's outline in APen, its inside in ABrush; like a GDI rectangle, the outline covers
  // Left..Right-1 and Top..Bottom-1.
  virtual void Rectangle(const TRect& ARect, TColor APen, TColor ABrush) = 0;
  // A one-pixel line; like a GDI line, the end point itself is not drawn.
  virtual void Line(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, TColor APen) = 0;
  // The icon of the image list at AIndex with its top-left at (AX, AY); nothing when there is none.
  virtual void Icon(int32_t AIndex, int32_t AX, int32_t AY) = 0;
  // AText (UTF-8) with its top-left at (AX, AY), transparent background.
  virtual void Text(int32_t AX, int32_t AY, const std::string& AText, TColor AColor) = 0;
  virtual int32_t TextHeight(const std::string& AText) = 0;
};

}  // namespace blocks
