#pragma once

// Reads and writes the wire's multi-byte integers, which are little-endian and may sit at any offset:
// byte by byte, so that neither the machine's byte order nor its alignment rules matter.
// Threading: pure functions.

#include <cstdint>

namespace wire {

inline uint16_t Read16(const uint8_t* ABytes) { return uint16_t(ABytes[0] | ABytes[1] << 8); }

inline uint32_t Read32(const uint8_t* ABytes) {
  return uint32_t(ABytes[0]) | uint32_t(ABytes[1]) << 8 | uint32_t(ABytes[2]) << 16 | uint32_t(ABytes[3]) << 24;
}

inline int32_t ReadInt32(const uint8_t* ABytes) { return int32_t(Read32(ABytes)); }

inline void Write16(uint8_t* ABytes, uint16_t AValue) {
  ABytes[0] = uint8_t(AValue);
  ABytes[1] = uint8_t(AValue >> 8);
}

inline void Write32(uint8_t* ABytes, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) ABytes[i] = uint8_t(AValue >> (8 * i));
}

inline void WriteInt32(uint8_t* ABytes, int32_t AValue) { Write32(ABytes, uint32_t(AValue)); }

}  // namespace wire
