/*
 * Builds owned packets by writing the size and type header in front of a copied payload, reads
 * packets in place through views, and keeps one static keep-alive packet.
 */
#include "Packet.h"

#include <cstring>

#include <foundation/Trace.h>

namespace wire {

std::string TPacket::Text() const {
  // A size of 3 or less leaves no payload, so the text is empty.
  if (DataSize() <= 0) return {};
  return std::string(reinterpret_cast<const char*>(Data()), size_t(DataSize()));
}

std::optional<TPacketBuffer> TPacketBuffer::Make(uint8_t AType, const void* AData, size_t ASize) {
  // A payload of 32765 bytes makes a packet of exactly 32768, the most a receiver takes, and that
  // total still fits the 16-bit size.
  if (ASize > size_t(kMaxPacketSize - kPacketHeaderSize)) {
    foundation::Trace(foundation::Format("TPacketBuffer.Make - a payload of %zu bytes exceeds the packet limit", ASize));
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(ASize + kPacketHeaderSize, 0);
  Write16(bytes.data(), uint16_t(bytes.size()));
  bytes[2] = AType;
  if (ASize > 0 && AData) std::memcpy(bytes.data() + kPacketHeaderSize, AData, ASize);
  return TPacketBuffer(std::move(bytes));
}

std::optional<TPacketBuffer> TPacketBuffer::Make(uint8_t AType, const std::string& AText) {
  return Make(AType, AText.data(), AText.size());
}

TPacketBuffer TPacketBuffer::CopyOf(TPacket APacket) {
  return TPacketBuffer(std::vector<uint8_t>(APacket.Bytes(), APacket.Bytes() + APacket.Size()));
}

TPacket IdlePacket() {
  // The header alone: size 3 and no payload. It is static, so the view stays valid for the whole
  // process.
  static constexpr uint8_t kBytes[kPacketHeaderSize] = {kPacketHeaderSize, 0, kIdlePacketType};
  return TPacket(kBytes);
}

}  // namespace wire
