/*
 * Tests that TPacketReader frames a byte stream into the same packets however the stream is split.
 * A size it cannot frame leaves one trace line and an emptied buffer, and its buffer stays at half
 * a megabyte under steady use. GetPacket is checked to build packets and to refuse payloads above
 * the limit.
 */
#include <velotap/net/Packet.h>
#include <velotap/net/PacketReader.h>

#include <gtest/gtest.h>

#include <TraceCapture.h>

#include "TestPeer.h"

namespace velotap {
namespace {

struct TSeen {
  int Type;
  std::string Text;
  bool operator==(const TSeen&) const = default;
};

// Reads until Read gives null, recording the type and text of each packet, so a test sees every
// packet the bytes written so far complete.
std::vector<TSeen> Drain(TPacketReader& AReader) {
  std::vector<TSeen> seen;
  while (PPacket packet = AReader.Read()) seen.push_back({packet->PacketType, packet->Text()});
  return seen;
}

// An empty packet, a 16-byte JSON text and a 300-byte payload; the last has PacketSize 303, so the
// high byte of its size is non-zero.
const std::vector<TSeen> kStream = {{1, ""}, {29, "{\"msg\": \"hello\"}"}, {7, std::string(300, 'x')}};

std::string StreamBytes() {
  std::string bytes;
  for (const auto& p : kStream) bytes += WirePacket(uint8_t(p.Type), p.Text);
  return bytes;
}

TEST(PacketReader, DeliversEachPacketOnceWhateverTheSplit) {
  const std::string bytes = StreamBytes();
  // Every cut point, including cuts inside a header, gives the same packets in stream order.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    TPacketReader reader;
    std::vector<TSeen> seen;
    reader.Write("test", bytes.data(), int32_t(cut));
    auto first = Drain(reader);
    seen.insert(seen.end(), first.begin(), first.end());
    reader.Write("test", bytes.data() + cut, int32_t(bytes.size() - cut));
    auto second = Drain(reader);
    seen.insert(seen.end(), second.begin(), second.end());
    ASSERT_EQ(seen, kStream) << "cut at " << cut;
  }
  TPacketReader reader;
  std::vector<TSeen> seen;
  // Feeding single bytes makes every header and payload arrive in pieces.
  for (char byte : bytes) {
    reader.Write("test", &byte, 1);
    for (auto& s : Drain(reader)) seen.push_back(s);
  }
  EXPECT_EQ(seen, kStream) << "one byte at a time";
}

TEST(PacketReader, FramingLimits) {
  struct TCase {
    const char* Description;
    std::string Bytes;
    size_t Delivered;
    bool Broken;
  };
  // 32765 payload bytes plus the 3-byte header make PacketSize 32768, the largest accepted.
  const std::string largest = WirePacket(5, std::string(PACKET_SIZE - 3, 'a'));
  const std::vector<TCase> cases = {
      {"a packet of exactly PACKET_SIZE bytes is accepted", largest, 1, false},
      {"a packet one byte above PACKET_SIZE cannot be framed",
       WireHeader(PACKET_SIZE + 1, 5) + std::string(PACKET_SIZE - 2, 'a'), 0, true},
      {"an oversized size is judged from its header, before the rest arrives", WireHeader(0xFFFF, 5), 0, true},
      {"an oversized packet behind a good one is judged once it leads",
       WirePacket(3, "ab") + WireHeader(PACKET_SIZE + 1, 5) + std::string(PACKET_SIZE - 2, 'a'), 1, true},
      {"size 0 cannot advance the reader", WireHeader(0, 5) + "rest", 0, true},
      {"size 2 cannot advance the reader", WireHeader(2, 5) + "rest", 0, true},
      {"size 3 is an empty packet", WireHeader(3, 5), 1, false},
  };
  for (const auto& c : cases) {
    foundation::TTraceCapture trace;
    TPacketReader reader;
    reader.Write("case", c.Bytes.data(), int32_t(c.Bytes.size()));
    EXPECT_EQ(Drain(reader).size(), c.Delivered) << c.Description;
    EXPECT_EQ(reader.IsBroken(), c.Broken) << c.Description;
    // The name given to Write appears in the trace line, and a broken reader traces exactly once.
    EXPECT_EQ(trace.Matching("TPacketReader.VerifyPacket (case)").size(), c.Broken ? 1u : 0u) << c.Description;
    if (c.Broken) {
      // A broken reader drops whatever it held.
      EXPECT_EQ(reader.BufferSize(), 0) << c.Description;
    }
  }
}

TEST(PacketReader, GrowsInHalfMegabyteStepsAndReusesReadSpace) {
  TPacketReader reader;
  const std::string packet = WirePacket(9, std::string(1000, 'p'));
  // 2000 packets of 1003 bytes pass about 2 MB through the reader. Each packet is drained before
  // the next write, so consumed space is reused and the capacity stays at one 524288-byte step.
  for (int i = 0; i < 2000; ++i) {
    reader.Write("test", packet.data(), int32_t(packet.size()));
    ASSERT_EQ(Drain(reader).size(), 1u);
  }
  EXPECT_EQ(reader.Capacity(), 524288);
}

TEST(Packet, BuildsFromText) {
  auto empty = GetPacket(29, std::string());
  EXPECT_EQ(empty->PacketSize, 3);
  EXPECT_EQ(empty->DataSize(), 0);
  EXPECT_EQ(empty->Text(), "");
  auto korean = GetPacket(29, "안녕 \"x\"");
  EXPECT_EQ(korean->Text(), "안녕 \"x\"");
  // PacketSize counts UTF-8 bytes, not characters.
  EXPECT_EQ(korean->PacketSize, 3 + std::string("안녕 \"x\"").size());
  EXPECT_EQ(IdlePacket().PacketSize, 3);
  EXPECT_EQ(IdlePacket().PacketType, 255);

  foundation::TTraceCapture trace;
  EXPECT_NE(GetPacket(1, std::string(PACKET_SIZE - 3, 'a')), nullptr);
  // 32766 payload bytes would give PacketSize 32769.
  EXPECT_EQ(GetPacket(1, std::string(PACKET_SIZE - 2, 'a')), nullptr) << "would not fit the receiver's limit";
  EXPECT_EQ(GetPacket(1, std::string(70000, 'a')), nullptr) << "would wrap the 16-bit size";
  // Only the two refused builds leave a trace line.
  EXPECT_EQ(trace.Matching("exceeds PACKET_SIZE").size(), 2u);
}

}  // namespace
}  // namespace velotap
