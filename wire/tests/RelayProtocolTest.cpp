/*
 * Checks the relay packet builders byte for byte, reads back the fields they write, and checks the
 * smallest size each relay type requires.
 */
#include <wire/RelayProtocol.h>
#include <wire/ScreenFrame.h>

#include <gtest/gtest.h>

namespace wire {
namespace {

TEST(RelayProtocol, PacketsAsTheyGoOnTheWire) {
  struct TCase {
    const char* Description;
    std::vector<uint8_t> Built;
    std::vector<uint8_t> Expected;
  };
  // Sizes and numbers go low byte first: 123456789 is 0x075BCD15 and is written 15 CD 5B 07, -2 is
  // written FE FF FF FF and 300 is written 2C 01 00 00.
  const std::vector<TCase> cases = {
      {"join with a number", NumberPacket(rcConnectPeer, 123456789), {7, 0, 102, 0x15, 0xCD, 0x5B, 0x07}},
      {"the relay's number for a connection", NumberPacket(rcConnectionID, -1), {7, 0, 101, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"a signal is the header alone", SignalPacket(rcPeerConnected), {3, 0, 104}},
      {"key down", KeyPacket(rcKeyDown, 0x1B), {5, 0, 106, 0x1B, 0}},
      {"mouse with negative coordinates",
       MousePacket(mfMove | mfLeftDown, -2, 300),
       {13, 0, 108, 0x03, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0}},
      {"cursor position leaves the flags zero", CursorPacket(1, 2), {13, 0, 109, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
      {"a screen frame of the header alone", HeaderFrame(ftAskTessel), {3, 0, 11}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Built, c.Expected) << c.Description;
}

TEST(RelayProtocol, ReadsWhatItWrites) {
  // A negative wheel delta must come back with its sign.
  const auto mouse = MousePacket(mfWheel, -kWheelDelta, 77);
  const TMouseFields fields = PacketMouse(TPacket(mouse.data()));
  EXPECT_EQ(fields.Flags, mfWheel);
  EXPECT_EQ(fields.X, -kWheelDelta);
  EXPECT_EQ(fields.Y, 77);
  const auto number = NumberPacket(rcConnectPeer, 987654321);
  EXPECT_EQ(PacketNumber(TPacket(number.data())), 987654321);
  const auto key = KeyPacket(rcKeyUp, 0xBF);
  EXPECT_EQ(PacketKey(TPacket(key.data())), 0xBF);
}

TEST(RelayProtocol, SmallestPacketEachTypeNeeds) {
  EXPECT_EQ(RelayPacketMinSize(rcConnectPeer), 7);
  EXPECT_EQ(RelayPacketMinSize(rcKeyUp), 5);
  EXPECT_EQ(RelayPacketMinSize(rcCursorPos), 13);
  EXPECT_EQ(RelayPacketMinSize(rcMouseEvent2), 13);
  EXPECT_EQ(RelayPacketMinSize(rcPeerDisconnected), 3);
  // Screen frame types pass through at the bare header size.
  EXPECT_EQ(RelayPacketMinSize(ftJpeg), 3) << "the screen stream passes unread";
  EXPECT_TRUE(IsRelayInput(rcKeyDown));
  EXPECT_TRUE(IsRelayInput(rcMouseEvent2));
  EXPECT_FALSE(IsRelayInput(rcPeerDisconnected));
}

}  // namespace
}  // namespace wire
