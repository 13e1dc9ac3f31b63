/*
 * Builds, copies and reads wire packets, each one malloc'd block holding header and payload
 * exactly as sent. GetPacket refuses payloads that would push PacketSize past PACKET_SIZE.
 */
#include "Packet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <foundation/Trace.h>

namespace velotap {

namespace {

TPacket* Allocate(int32_t ASize) {
  // Never less than the struct itself, so that DataStart of an empty packet stays addressable.
  void* block = std::malloc(size_t(std::max<int32_t>(ASize, int32_t(sizeof(TPacket)))));
  if (!block) throw std::bad_alloc();
  return static_cast<TPacket*>(block);
}

}  // namespace

std::string TPacket::Text() const {
  // Guards against a PacketSize below 3, which gives a negative DataSize.
  if (DataSize() <= 0) return {};
  return std::string(reinterpret_cast<const char*>(DataStart), size_t(DataSize()));
}

void TPacket::Clear() {
  PacketSize = 0;
  PacketType = 0;
}

TPacketPtr GetPacket(uint8_t APacketType, const void* AData, int32_t ASize) {
  const int32_t payload = std::max<int32_t>(ASize, 0);
  // The largest allowed payload is 32765 bytes, giving PacketSize 32768. The check also keeps a
  // payload such as 70000 bytes from wrapping the 16-bit field.
  if (payload > PACKET_SIZE - PACKET_HEADER_SIZE) {
    foundation::Trace(foundation::Format("GetPacket - a payload of %d bytes exceeds PACKET_SIZE - 3", payload));
    return nullptr;
  }
  TPacketPtr packet(Allocate(payload + PACKET_HEADER_SIZE));
  packet->PacketSize = uint16_t(payload + PACKET_HEADER_SIZE);
  packet->PacketType = APacketType;
  if (payload > 0 && AData) std::memcpy(packet->DataStart, AData, size_t(payload));
  return packet;
}

TPacketPtr GetPacket(uint8_t APacketType, const std::string& AText) {
  return GetPacket(APacketType, AText.data(), int32_t(AText.size()));
}

TPacketPtr Clone(const TPacket& APacket) {
  // Allocate rounds a 3-byte empty packet up to sizeof(TPacket), so the block is never smaller
  // than the PacketSize bytes copied into it.
  TPacketPtr copy(Allocate(APacket.PacketSize));
  std::memcpy(copy.get(), &APacket, APacket.PacketSize);
  return copy;
}

const TPacket& IdlePacket() {
  // Built once on the first call; every later call returns the same packet.
  static const TPacketPtr packet = GetPacket(IDLE_PACKET_TYPE, nullptr, 0);
  return *packet;
}

}  // namespace velotap
