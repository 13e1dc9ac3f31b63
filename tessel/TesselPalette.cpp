/*
 * Keeps the distinct colours of a rectangle in a small open-addressed hash table and then packs
 * the rectangle's pixels as indices into them. Collect fills FColours in first-seen order and
 * records each colour's index under its hashed key; Pack then looks every pixel up through Find.
 * Pack relies on the table that the last Collect built, so Collect must run first on the same
 * rectangle.
 */
#include "TesselPalette.h"

#include <algorithm>

namespace tessel {

namespace {

// Setting bit 24 keeps every stored key non-zero, so black (0x000000) is stored as 0x01000000 and
// can never be mistaken for a free slot.
constexpr uint32_t kUsed = 0x01000000;

}  // namespace

int TTesselPalette::Find(uint32_t AColour) const {
  const uint32_t key = (AColour & 0xFFFFFF) | kUsed;
  // The probe always ends: Collect stores at most 256 keys in 1024 slots, so a free slot is always
  // reached.
  for (size_t slot = Slot(key);; slot = (slot + 1) & (kSlots - 1)) {
    if (FKeys[slot] == key) return FIndices[slot];
    if (FKeys[slot] == 0) return -1;
  }
}

bool TTesselPalette::Collect(const uint32_t* AOrigin, int AStride, int AWidth, int AHeight, int AMaxColours) {
  FSize = 0;
  FKeys.fill(0);
  // The clamp keeps FSize within FColours and every index within a uint8_t.
  AMaxColours = std::min(AMaxColours, kMaxPaletteColours);
  // Runs of one colour are the rule on screens; the last colour seen spares most look-ups.
  uint32_t last = 0xFFFFFFFF;
  for (int y = 0; y < AHeight; ++y) {
    const uint32_t* row = AOrigin + static_cast<ptrdiff_t>(y) * AStride;
    for (int x = 0; x < AWidth; ++x) {
      const uint32_t colour = row[x] & 0xFFFFFF;
      if (colour == last) continue;
      last = colour;
      const uint32_t key = colour | kUsed;
      size_t slot = Slot(key);
      while (FKeys[slot] != 0 && FKeys[slot] != key) slot = (slot + 1) & (kSlots - 1);
      if (FKeys[slot] == key) continue;
      // With AMaxColours 256, the 256th new colour is still stored and the 257th returns false.
      if (FSize == AMaxColours) return false;
      FKeys[slot] = key;
      FIndices[slot] = static_cast<uint8_t>(FSize);
      FColours[static_cast<size_t>(FSize++)] = colour;
    }
  }
  return true;
}

void TTesselPalette::Pack(const uint32_t* AOrigin, int AStride, int AWidth, int AHeight,
                          std::vector<uint8_t>& ATarget) const {
  const int bits = IndexBits(FSize);
  // Each row starts on a byte boundary: width 10 at 1 bit takes (10 + 7) / 8 = 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(AWidth) * bits + 7) / 8;
  // Zero-filling is needed because indices below 8 bits are ORed into their byte.
  ATarget.assign(rowBytes * static_cast<size_t>(AHeight), 0);
  uint32_t last = 0xFFFFFFFF;
  int lastIndex = 0;
  for (int y = 0; y < AHeight; ++y) {
    const uint32_t* row = AOrigin + static_cast<ptrdiff_t>(y) * AStride;
    uint8_t* out = ATarget.data() + rowBytes * static_cast<size_t>(y);
    for (int x = 0; x < AWidth; ++x) {
      const uint32_t colour = row[x] & 0xFFFFFF;
      if (colour != last) {
        last = colour;
        lastIndex = std::max(Find(colour), 0);
      }
      if (bits == 8) {
        out[x] = static_cast<uint8_t>(lastIndex);
      } else {
        const int bit = x * bits;
        // Indices fill a byte from its high bits down: at 2 bits, x 0 shifts by 6 and x 3 (bit 6)
        // shifts by 0.
        out[bit >> 3] |= static_cast<uint8_t>(lastIndex << (8 - bits - (bit & 7)));
      }
    }
  }
}

}  // namespace tessel
