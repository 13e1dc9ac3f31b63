/*
 * Tests TPacketReader's reassembly of split byte streams and its size limits, TPacketBuffer's
 * building of packets from text, and the little-endian field reads on TPacket. Drain collects
 * whatever packets a reader has completed, so each test writes bytes first and drains afterwards.
 * A broken reader is expected to leave exactly one VerifyPacket trace and an empty buffer.
 */
#include <wire/Packet.h>
#include <wire/PacketReader.h>

#include <gtest/gtest.h>

#include <TraceCapture.h>

#include "TestPeer.h"

namespace wire {
namespace {

struct TSeen {
  int Type;
  std::string Text;
  bool operator==(const TSeen&) const = default;
};

// Read yields an empty result once no whole packet is buffered, which ends the loop.
std::vector<TSeen> Drain(TPacketReader& AReader) {
  std::vector<TSeen> seen;
  while (const auto packet = AReader.Read()) seen.push_back({packet->Type(), packet->Text()});
  return seen;
}

// The 300-byte payload gives a size of 303, which needs both size bytes of the header.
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
  // The payload is kMaxPacketSize - 3 bytes, so with the 3-byte header the packet is exactly
  // kMaxPacketSize.
  const std::string largest = WirePacket(5, std::string(kMaxPacketSize - 3, 'a'));
  // The size in the header counts the header itself, so any size below 3 describes a packet too
  // short to step past.
  const std::vector<TCase> cases = {
      {"a packet of exactly kMaxPacketSize bytes is accepted", largest, 1, false},
      {"a packet one byte above kMaxPacketSize cannot be framed",
       WireHeader(kMaxPacketSize + 1, 5) + std::string(kMaxPacketSize - 2, 'a'), 0, true},
      {"an oversized size is judged from its header, before the rest arrives", WireHeader(0xFFFF, 5), 0, true},
      {"an oversized packet behind a good one is judged once it leads",
       WirePacket(3, "ab") + WireHeader(kMaxPacketSize + 1, 5) + std::string(kMaxPacketSize - 2, 'a'), 1, true},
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
    // Exactly one trace per broken reader, and none for a good stream.
    EXPECT_EQ(trace.Matching("TPacketReader.VerifyPacket (case)").size(), c.Broken ? 1u : 0u) << c.Description;
    if (c.Broken) {
      EXPECT_EQ(reader.BufferSize(), 0) << c.Description;
    }
  }
}

TEST(PacketReader, GrowsInHalfMegabyteStepsAndReusesReadSpace) {
  TPacketReader reader;
  const std::string packet = WirePacket(9, std::string(1000, 'p'));
  // About 2 MB in 1003-byte packets passes through, yet the capacity must stay at one 524288-byte
  // step because drained space is reused.
  for (int i = 0; i < 2000; ++i) {
    reader.Write("test", packet.data(), int32_t(packet.size()));
    ASSERT_EQ(Drain(reader).size(), 1u);
  }
  EXPECT_EQ(reader.Capacity(), 524288);
}

TEST(Packet, BuildsFromText) {
  auto empty = TPacketBuffer::Make(29, std::string());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->View().Size(), 3);
  EXPECT_EQ(empty->View().DataSize(), 0);
  EXPECT_EQ(empty->View().Text(), "");
  // The size counts the UTF-8 bytes, not the characters.
  auto korean = TPacketBuffer::Make(29, "안녕 \"x\"");
  EXPECT_EQ(korean->View().Text(), "안녕 \"x\"");
  EXPECT_EQ(korean->View().Size(), 3 + std::string("안녕 \"x\"").size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(korean->Bytes()), korean->Size()), WirePacket(29, "안녕 \"x\""))
      << "the bytes are the wire's";
  // The keep-alive is a header alone with type 255.
  EXPECT_EQ(IdlePacket().Size(), 3);
  EXPECT_EQ(IdlePacket().Type(), 255);

  foundation::TTraceCapture trace;
  EXPECT_TRUE(TPacketBuffer::Make(1, std::string(kMaxPacketSize - 3, 'a')));
  // The payload is kMaxPacketSize - 2 bytes plus 3 header bytes, one byte over the limit.
  EXPECT_FALSE(TPacketBuffer::Make(1, std::string(kMaxPacketSize - 2, 'a'))) << "would not fit the receiver's limit";
  // 70003 bytes exceed 65535, the largest size two header bytes can hold.
  EXPECT_FALSE(TPacketBuffer::Make(1, std::string(70000, 'a'))) << "would wrap the 16-bit size";
  EXPECT_EQ(trace.Matching("exceeds the packet limit").size(), 2u);
}

TEST(Packet, ReadsSizeAndFieldsAtAnyOffset) {
  // A packet at an odd address, as it lies in a receive buffer behind a packet of even size.
  std::vector<uint8_t> block(1 + 13, 0);
  // The first two bytes are size 13, low byte first, and the third is the type; the data then
  // holds 0x1234 low byte first, four 0xFF bytes read as -1, and 0x12345678 low byte first.
  const std::vector<uint8_t> bytes = {13, 0, 108, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12};
  std::copy(bytes.begin(), bytes.end(), block.begin() + 1);
  const TPacket packet(block.data() + 1);
  EXPECT_EQ(packet.Size(), 13);
  EXPECT_EQ(packet.Type(), 108);
  EXPECT_EQ(Read16(packet.Data()), 0x1234);
  EXPECT_EQ(ReadInt32(packet.Data() + 2), -1);
  EXPECT_EQ(ReadInt32(packet.Data() + 6), 0x12345678);
  uint8_t written[4] = {};
  WriteInt32(written, -2);
  EXPECT_EQ(std::vector<uint8_t>(written, written + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace wire
