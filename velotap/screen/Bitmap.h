#pragma once

// A captured picture: 32-bit pixels 0x00RRGGBB, row after row from the top left.
// Threading: a plain value.

#include <cstdint>
#include <vector>

namespace velotap {

struct TBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;

  void SetSize(int AWidth, int AHeight) {
    Width = AWidth > 0 ? AWidth : 0;
    Height = AHeight > 0 ? AHeight : 0;
    Pixels.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
  }
  uint32_t& At(int AX, int AY) { return Pixels[static_cast<size_t>(AY) * static_cast<size_t>(Width) + static_cast<size_t>(AX)]; }
  uint32_t At(int AX, int AY) const {
    return Pixels[static_cast<size_t>(AY) * static_cast<size_t>(Width) + static_cast<size_t>(AX)];
  }
};

struct TPoint {
  int X = 0;
  int Y = 0;
};

struct TSize {
  int Width = 0;
  int Height = 0;
};

}  // namespace velotap
