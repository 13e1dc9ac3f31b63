#pragma once

// The wire packet: a 16-bit little-endian total size (header included), an 8-bit type and the
// payload. In memory a packet is one heap block of PacketSize bytes laid out exactly as on the wire;
// whoever holds a TPacketPtr owns the block.
// Threading: none; a packet belongs to one thread at a time.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <bit>
#include <string>

namespace velotap {

// The largest PacketSize a receiver accepts (32768 itself is accepted).
// The header is read in place, which is the wire order only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

inline constexpr int32_t PACKET_SIZE = 32768;
inline constexpr int32_t PACKET_HEADER_SIZE = 3;
inline constexpr uint8_t IDLE_PACKET_TYPE = 255;

#pragma pack(push, 1)
struct TPacket {
  uint16_t PacketSize;
  uint8_t PacketType;
  uint8_t DataStart[1];  // the first payload byte; the block is PacketSize bytes long

  int32_t DataSize() const { return int32_t(PacketSize) - PACKET_HEADER_SIZE; }
  const void* Data() const { return DataStart; }
  void* Data() { return DataStart; }
  // The payload as text (the code page is UTF-8 here).
  std::string Text() const;
  void Clear();
};
#pragma pack(pop)

using PPacket = TPacket*;

struct TPacketFree {
  void operator()(TPacket* APacket) const { std::free(APacket); }
};
using TPacketPtr = std::unique_ptr<TPacket, TPacketFree>;

// A packet of ASize payload bytes copied from AData (none when ASize is 0 or less). A payload above
// PACKET_SIZE - 3 bytes could not be received by any peer: it gives nullptr and a trace line.
TPacketPtr GetPacket(uint8_t APacketType, const void* AData, int32_t ASize);
TPacketPtr GetPacket(uint8_t APacketType, const std::string& AText);
// A heap copy of PacketSize bytes.
TPacketPtr Clone(const TPacket& APacket);

// The keep-alive packet: size 3, type 255, no data; one read-only instance per process.
const TPacket& IdlePacket();

}  // namespace velotap
