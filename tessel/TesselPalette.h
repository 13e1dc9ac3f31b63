#pragma once

// The colours of a rectangle of pixels, when there are few, and the rectangle's pixels packed as
// indices into them (the ftPalette layout of wire/ScreenFrame.h).
// Threading: the thread that uses it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

inline constexpr int kMaxPaletteColours = 256;

// Bits per packed index for a palette of AColours colours.
constexpr int IndexBits(int AColours) { return AColours <= 2 ? 1 : AColours <= 4 ? 2 : AColours <= 16 ? 4 : 8; }

class TTesselPalette {
 public:
  // Collects the colours (0x00RRGGBB) of the AWidth x AHeight rectangle at AOrigin, whose rows are
  // AStride pixels apart. False, with the palette left partial, once there are more than AMaxColours.
  bool Collect(const uint32_t* AOrigin, int AStride, int AWidth, int AHeight, int AMaxColours = kMaxPaletteColours);
  int Size() const { return FSize; }
  uint32_t Colour(int AIndex) const { return FColours[static_cast<size_t>(AIndex)]; }
  // Packs the rectangle's pixels, all of which must be among the collected colours; replaces ATarget.
  void Pack(const uint32_t* AOrigin, int AStride, int AWidth, int AHeight, std::vector<uint8_t>& ATarget) const;

 private:
  static constexpr size_t kSlots = 1024;  // a power of two, well above kMaxPaletteColours
  static size_t Slot(uint32_t AColour) { return (AColour * 0x9E3779B1u) >> 22; }
  // The index of AColour, or -1 when it is not collected.
  int Find(uint32_t AColour) const;

  int FSize = 0;
  std::array<uint32_t, kMaxPaletteColours> FColours{};
  // Open addressing: a slot holds the colour with bit 24 set (0 marks a free slot) and its index.
  std::array<uint32_t, kSlots> FKeys{};
  std::array<uint8_t, kSlots> FIndices{};
};

}  // namespace tessel
