#pragma once

// The packet every link of the help call speaks (the call center's text protocol, the relay's
// packets and the screen stream's frames): a 16-bit little-endian total size (header included), an
// 8-bit type and the payload. TPacket reads a packet where it lies; TPacketBuffer owns one.
// Threading: none; a packet belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LittleEndian.h"

namespace wire {

// The largest packet a receiver accepts (32768 itself is accepted), header included.
inline constexpr int32_t kMaxPacketSize = 32768;
inline constexpr int32_t kPacketHeaderSize = 3;
// The keep-alive: size 3, this type, no payload. Receivers drop it unread.
inline constexpr uint8_t kIdlePacketType = 255;

// A view of one whole packet: ABytes holds at least Size() bytes and outlives the view.
class TPacket {
 public:
  explicit TPacket(const uint8_t* ABytes) : FBytes(ABytes) {}

  uint16_t Size() const { return Read16(FBytes); }
  uint8_t Type() const { return FBytes[2]; }
  const uint8_t* Bytes() const { return FBytes; }
  const uint8_t* Data() const { return FBytes + kPacketHeaderSize; }
  int32_t DataSize() const { return int32_t(Size()) - kPacketHeaderSize; }
  // The payload as text (UTF-8 here).
  std::string Text() const;

 private:
  const uint8_t* FBytes;
};

// One packet's bytes, owned.
class TPacketBuffer {
 public:
  // A packet of ASize payload bytes copied from AData (none when AData is null). A payload above
  // kMaxPacketSize - 3 bytes could not be received by any peer: it gives nothing and a trace line.
  static std::optional<TPacketBuffer> Make(uint8_t AType, const void* AData, size_t ASize);
  static std::optional<TPacketBuffer> Make(uint8_t AType, const std::string& AText);
  static TPacketBuffer CopyOf(TPacket APacket);

  TPacket View() const { return TPacket(FBytes.data()); }
  const uint8_t* Bytes() const { return FBytes.data(); }
  size_t Size() const { return FBytes.size(); }
  // The payload, for a writer that fills it in place.
  uint8_t* Data() { return FBytes.data() + kPacketHeaderSize; }

 private:
  explicit TPacketBuffer(std::vector<uint8_t> ABytes) : FBytes(std::move(ABytes)) {}
  std::vector<uint8_t> FBytes;
};

// The keep-alive packet; one read-only instance per process.
TPacket IdlePacket();

}  // namespace wire
