/*
 * Builds relay packets as zeroed byte vectors of a fixed size for each type and fills their fields
 * at fixed offsets after the 3-byte header. It also gives the minimum size a received type must
 * reach before it is acted on.
 */
#include "RelayProtocol.h"

namespace wire {

namespace {

// A packet of ASize bytes in all, its header filled and its payload zero.
std::vector<uint8_t> Blank(uint8_t AType, int ASize) {
  std::vector<uint8_t> bytes(size_t(ASize), 0);
  Write16(bytes.data(), uint16_t(ASize));
  bytes[2] = AType;
  return bytes;
}

}  // namespace

int32_t RelayPacketMinSize(uint8_t AType) {
  switch (AType) {
    case rcConnectionID:
    case rcConnectPeer:
      return kNumberPacketSize;
    case rcKeyDown:
    case rcKeyUp:
      return kKeyPacketSize;
    case rcMouseEvent:
    case rcCursorPos:
    case rcMouseEvent2:
      return kMousePacketSize;
    // Types without a payload, the screen stream's types and unknown types need only the header.
    default:
      return kPacketHeaderSize;
  }
}

std::vector<uint8_t> SignalPacket(TRelayPacket AType) { return Blank(AType, kPacketHeaderSize); }

std::vector<uint8_t> NumberPacket(TRelayPacket AType, int32_t ANumber) {
  auto bytes = Blank(AType, kNumberPacketSize);
  WriteInt32(bytes.data() + 3, ANumber);
  return bytes;
}

std::vector<uint8_t> KeyPacket(TRelayPacket AType, uint16_t AVirtualKey) {
  auto bytes = Blank(AType, kKeyPacketSize);
  Write16(bytes.data() + 3, AVirtualKey);
  return bytes;
}

std::vector<uint8_t> MousePacket(uint16_t AFlags, int32_t AX, int32_t AY) {
  auto bytes = Blank(rcMouseEvent, kMousePacketSize);
  Write16(bytes.data() + 3, AFlags);
  // Flags take bytes 3 and 4, X bytes 5 to 8 and Y bytes 9 to 12, which makes 13 in all.
  WriteInt32(bytes.data() + 5, AX);
  WriteInt32(bytes.data() + 9, AY);
  return bytes;
}

std::vector<uint8_t> CursorPacket(int32_t AX, int32_t AY) {
  auto bytes = Blank(rcCursorPos, kMousePacketSize);
  // Bytes 3 and 4 stay zero from Blank.
  WriteInt32(bytes.data() + 5, AX);
  WriteInt32(bytes.data() + 9, AY);
  return bytes;
}

}  // namespace wire
