#pragma once

// The viewer names keys by the virtual-key codes of its own system (one byte) and mouse actions by
// that system's mouse-event flags. This is our table from those codes to X keysyms.
// Threading: constants and a pure function.

#include <cstdint>

namespace velotap {

// The keysym of a virtual key (the code's low byte), or 0 (NoSymbol) for a code we do not know.
unsigned long VirtualKeyToKeySym(uint16_t AVirtualKey);

enum TMouseEventFlag : uint16_t {
  mfMove = 0x0001,
  mfLeftDown = 0x0002,
  mfLeftUp = 0x0004,
  mfRightDown = 0x0008,
  mfRightUp = 0x0010,
  mfMiddleDown = 0x0020,
  mfMiddleUp = 0x0040,
  mfXDown = 0x0080,
  mfXUp = 0x0100,
  mfWheel = 0x0800,
  mfHWheel = 0x1000,
  mfAbsolute = 0x8000,
};

// One notch of a wheel.
inline constexpr int kWheelDelta = 120;
// Absolute coordinates span the screen from 0 to this value.
inline constexpr int kAbsoluteRange = 65535;

}  // namespace velotap
