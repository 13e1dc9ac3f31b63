#pragma once

// The viewer names keys by the virtual-key codes of its own system (one byte). This is our table
// from those codes to X keysyms.
// Threading: constants and a pure function.

#include <cstdint>

namespace velotap {

// The keysym of a virtual key (the code's low byte), or 0 (NoSymbol) for a code we do not know.
unsigned long VirtualKeyToKeySym(uint16_t AVirtualKey);

}  // namespace velotap
