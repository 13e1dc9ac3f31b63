#pragma once

// The relay's packets, shared by the relay, the student's link and the teacher's viewer. They use
// the packet framing of the call-center link (16-bit size including the 3-byte header, one type
// byte, little-endian). Types of 100 and above are the relay's own; types below 100 are the screen
// stream, which the relay passes between a joined pair unread.
//
// Layouts after the header:
//   rcConnectionID      int32 number                      relay -> student   (7 bytes in all)
//   rcConnectPeer       int32 number                      viewer -> relay    (7 bytes)
//   rcPeerConnectError, rcPeerConnected, rcPeerDisconnected: none             relay -> either side
//   rcKeyDown, rcKeyUp  uint16 virtual-key code           viewer -> student  (5 bytes)
//   rcMouseEvent, rcMouseEvent2
//                       uint16 mouse-event flags, int32 X, int32 Y            (13 bytes)
//   rcCursorPos         (2 bytes not read), int32 X, int32 Y: screen pixels  (13 bytes)
//
// Keys are the viewer system's virtual-key codes (the low byte) and mouse actions its mouse-event
// flags. With mfMove, X and Y move the pointer: by pixels, or with mfAbsolute to a point of the
// screen scaled from 0 to kAbsoluteRange. Without mfMove, X carries the wheel's amount for mfWheel
// and mfHWheel (kWheelDelta per notch, positive away from the user or to the right), and the extra
// button (1 or 2) for mfXDown and mfXUp.
// Threading: constants and pure functions.

#include <cstdint>
#include <vector>

#include "Packet.h"

namespace wire {

enum TRelayPacket : uint8_t {
  rcConnectionID = 101,
  rcConnectPeer = 102,
  rcPeerConnectError = 103,
  rcPeerConnected = 104,
  rcPeerDisconnected = 105,
  rcKeyDown = 106,
  rcKeyUp = 107,
  rcMouseEvent = 108,
  rcCursorPos = 109,
  rcMouseEvent2 = 110,
};

// Whole packet sizes, header included.
inline constexpr int kNumberPacketSize = 7;
inline constexpr int kKeyPacketSize = 5;
inline constexpr int kMousePacketSize = 13;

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
inline constexpr int32_t kWheelDelta = 120;
// Absolute coordinates span the screen from 0 to this value.
inline constexpr int32_t kAbsoluteRange = 65535;

// The smallest packet (header included) a relay packet type needs to be acted on; the header alone
// for the types without a payload and for the screen stream's.
int32_t RelayPacketMinSize(uint8_t AType);
// Types 106 to 110: input, which only a viewer may send.
inline bool IsRelayInput(uint8_t AType) { return AType >= rcKeyDown && AType <= rcMouseEvent2; }

// The packets as they go on the wire.
std::vector<uint8_t> SignalPacket(TRelayPacket AType);  // the header alone (103 to 105)
std::vector<uint8_t> NumberPacket(TRelayPacket AType, int32_t ANumber);
std::vector<uint8_t> KeyPacket(TRelayPacket AType, uint16_t AVirtualKey);
std::vector<uint8_t> MousePacket(uint16_t AFlags, int32_t AX, int32_t AY);
// The two bytes of flags go as zero.
std::vector<uint8_t> CursorPacket(int32_t AX, int32_t AY);

// The fields of a packet at least RelayPacketMinSize(type) long.
inline int32_t PacketNumber(TPacket APacket) { return ReadInt32(APacket.Data()); }
inline uint16_t PacketKey(TPacket APacket) { return Read16(APacket.Data()); }
struct TMouseFields {
  uint16_t Flags = 0;
  int32_t X = 0;
  int32_t Y = 0;
};
inline TMouseFields PacketMouse(TPacket APacket) {
  return {Read16(APacket.Data()), ReadInt32(APacket.Data() + 2), ReadInt32(APacket.Data() + 6)};
}

}  // namespace wire
