#pragma once

// What stock firmware's line editor keeps of typed text, for tests of what the host types.
// Threading: stateless.

#include <string_view>

namespace board::testing {

// True when stock firmware's line editor keeps every character of AText: printable ASCII only.
inline bool StockFirmwareKeeps(std::string_view AText) {
  for (const char c : AText) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return false;
  }
  return true;
}

}  // namespace board::testing
