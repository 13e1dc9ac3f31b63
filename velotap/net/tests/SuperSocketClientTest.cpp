/*
 * Drives TSuperSocketClient against a local TTestPeer and checks, through a log of its events, a
 * range of connection behaviour. This covers framing across reads, the drop on unframeable input,
 * whole packets from concurrent senders, the keep-alive and idle drop, reconnects, silent
 * disconnects, failed connects and the silence after Terminate. ConnectTo returns only once the
 * peer has accepted and OnConnected has fired, so later writes go to a live connection.
 */
#include <velotap/net/SuperSocketClient.h>

#include <gtest/gtest.h>

#include <thread>

#include <TraceCapture.h>
#include <LocalServer.h>

#include "TestPeer.h"

namespace velotap {

using wire::TEventLog;
using wire::TTestPeer;
using wire::WireHeader;
using wire::WirePacket;
namespace {

using namespace std::chrono_literals;

// A client whose events land in a log: "connected", "disconnected", "error -1 <text>", "<type>:<text>".
struct TClientFixture {
  explicit TClientFixture(bool AIdleCheck = false) : Client(AIdleCheck) {
    Client.OnConnected = [this](TSuperSocketClient&) { Log.Add("connected"); };
    Client.OnDisconnected = [this](TSuperSocketClient&) { Log.Add("disconnected"); };
    Client.OnError = [this](TSuperSocketClient&, int ACode, const std::string& AMsg) {
      Log.Add("error " + std::to_string(ACode) + " " + AMsg);
    };
    // The log keeps a string built from the packet, not the packet itself, which lies in the
    // client's receive buffer.
    Client.OnReceived = [this](TSuperSocketClient&, wire::TPacket APacket) {
      Log.Add(std::to_string(APacket.Type()) + ":" + APacket.Text());
    };
  }
  TEventLog Log;
  TSuperSocketClient Client;
};

struct SuperSocketClient : ::testing::Test {
  void ConnectTo(TClientFixture& AFixture) {
    AFixture.Client.Connect("127.0.0.1", Peer.Port());
    // The client connects on its I/O thread, so the test waits for the peer's accept before it
    // waits for OnConnected.
    ASSERT_TRUE(Peer.Accept());
    ASSERT_TRUE(AFixture.Log.WaitFor("connected"));
  }
  TTestPeer Peer;
};

TEST_F(SuperSocketClient, DeliversPacketsSplitOverReadsAndSeveralInOneRead) {
  TClientFixture f;
  ConnectTo(f);
  const std::string first = WirePacket(29, "{\"msg\": \"첫째\"}");
  for (char byte : first) {
    // One byte per write with a 1 ms pause makes the client's reads likely see the header and
    // payload in pieces.
    Peer.Write(std::string(1, byte));
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(f.Log.WaitFor("29:{\"msg\": \"첫째\"}"));
  // Four packets arrive in one write; the last is 32768 bytes, as large as the reader accepts. The
  // type-255 keep-alive among them is not delivered.
  Peer.Write(WirePacket(6, "a") + WirePacket(255, "") + WirePacket(7, "b") + WirePacket(5, std::string(32765, 'z')));
  ASSERT_TRUE(f.Log.WaitFor("5:" + std::string(32765, 'z')));
  const auto events = f.Log.Events();
  // The five events are connected, the first packet, 6:a, 7:b and the large one.
  ASSERT_EQ(events.size(), 5u) << "the keep-alive from the server is not delivered";
  EXPECT_EQ(events[2], "6:a");
  EXPECT_EQ(events[3], "7:b");
}

TEST_F(SuperSocketClient, PacketsThatCannotBeFramedEndTheConnection) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"one byte above wire::kMaxPacketSize", WireHeader(wire::kMaxPacketSize + 1, 5) + std::string(wire::kMaxPacketSize - 2, 'a')},
      {"a size below the header", WireHeader(1, 5) + "junk"},
  };
  for (const auto& [description, bytes] : cases) {
    TClientFixture f;
    ConnectTo(f);
    // The good packet ahead of the bad bytes is delivered before the connection ends, and
    // OnDisconnected fires once.
    Peer.Write(WirePacket(3, "before") + bytes);
    EXPECT_TRUE(f.Log.WaitFor("disconnected")) << description;
    EXPECT_TRUE(Peer.WaitClosed()) << description;
    EXPECT_EQ(f.Log.Events(), (std::vector<std::string>{"connected", "3:before", "disconnected"})) << description;
  }
}

TEST_F(SuperSocketClient, SendsWholePacketsFromSeveralThreadsWithoutInterleaving) {
  TClientFixture f;
  ConnectTo(f);
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread's type (10 to 13), size (1000 + t) and fill byte differ. A packet read back
      // therefore names its sender, and a slice of another packet would give a mismatched type or
      // size.
      auto packet = wire::TPacketBuffer::Make(uint8_t(10 + t), std::string(1000 + t, char('a' + t)));
      for (int i = 0; i < kEach; ++i) f.Client.Send(packet->View());
    });
  for (auto& t : threads) t.join();
  std::vector<int> counts(kThreads, 0);
  for (int i = 0; i < kThreads * kEach; ++i) {
    const std::string header = Peer.Read(3);
    ASSERT_EQ(header.size(), 3u);
    const int type = uint8_t(header[2]) - 10;
    ASSERT_TRUE(type >= 0 && type < kThreads) << "a header inside another packet";
    // The 16-bit size is little-endian and includes the 3-byte header.
    const size_t size = (uint8_t(header[0]) | uint8_t(header[1]) << 8) - 3u;
    ASSERT_EQ(size, size_t(1000 + type));
    ASSERT_EQ(Peer.Read(size), std::string(size, char('a' + type)));
    ++counts[size_t(type)];
  }
  EXPECT_EQ(counts, std::vector<int>(kThreads, kEach));

  // The largest packet goes out; one the receiver would refuse does not.
  auto largest = wire::TPacketBuffer::Make(1, std::string(wire::kMaxPacketSize - 3, 'L'));
  EXPECT_TRUE(f.Client.Send(largest->View()));
  EXPECT_EQ(Peer.Read(wire::kMaxPacketSize).size(), size_t(wire::kMaxPacketSize));
  foundation::TTraceCapture trace;
  std::vector<uint8_t> forged(wire::kMaxPacketSize + 1, 'F');
  wire::Write16(forged.data(), uint16_t(forged.size()));  // wraps nothing: 32769 fits the field
  forged[2] = 1;
  // 32769 is above wire::kMaxPacketSize, so Send refuses it before any byte is written.
  EXPECT_FALSE(f.Client.Send(wire::TPacket(forged.data())));
  EXPECT_EQ(trace.Matching("TSuperSocketClient.Send - PacketSize(32769)").size(), 1u);
}

TEST_F(SuperSocketClient, KeepAliveAndIdleDrop) {
  TClientFixture f(true);
  // With 50 ms rounds and a 400 ms timeout, 400 / 50 gives 8 rounds, and the drop comes when the
  // silent count exceeds 8. That is on the ninth silent round, roughly 400 to 450 ms after the
  // last reply.
  f.Client.SetIdleTiming(50, 400);
  ConnectTo(f);
  // The client sends 3-byte keep-alives; a server that answers with its own keeps the link up.
  for (int i = 0; i < 16; ++i) {
    // Each reply resets the client's count of silent rounds.
    ASSERT_EQ(Peer.Read(3), WirePacket(255, ""));
    Peer.Write(WirePacket(255, ""));
  }
  EXPECT_EQ(f.Log.Count("disconnected"), 0u) << "16 rounds with traffic, well past the 400 ms timeout";
  // A silent server is dropped once.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(f.Log.WaitFor("disconnected"));
  const auto silent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(silent, 350ms);
  EXPECT_LT(silent, 1500ms);
  EXPECT_TRUE(Peer.WaitClosed());
  // Waiting longer shows the drop is reported once, since rounds without a connection count
  // nothing.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(f.Log.Count("disconnected"), 1u);
}

TEST_F(SuperSocketClient, ServerThatVanishesIsReportedOnceAndReconnectWorks) {
  TClientFixture f;
  ConnectTo(f);
  Peer.Close();
  ASSERT_TRUE(f.Log.WaitFor("disconnected"));
  EXPECT_FALSE(f.Client.Connected());
  // Send refuses while not connected.
  EXPECT_FALSE(f.Client.Send(wire::IdlePacket()));

  f.Client.Connect("127.0.0.1", Peer.Port());
  ASSERT_TRUE(Peer.Accept());
  ASSERT_TRUE(f.Log.WaitFor("connected", 2));
  Peer.Write(WirePacket(14, "{\"id\": 2}"));
  EXPECT_TRUE(f.Log.WaitFor("14:{\"id\": 2}"));
  EXPECT_EQ(f.Log.Count("disconnected"), 1u);
}

TEST_F(SuperSocketClient, DisconnectAndReconnectAreSilent) {
  TClientFixture f;
  ConnectTo(f);
  // A second Connect on a live connection drops the first without an event.
  f.Client.Connect("127.0.0.1", Peer.Port());
  EXPECT_TRUE(Peer.WaitClosed());
  ASSERT_TRUE(Peer.Accept());
  ASSERT_TRUE(f.Log.WaitFor("connected", 2));
  f.Client.Disconnect();
  EXPECT_TRUE(Peer.WaitClosed());
  std::this_thread::sleep_for(100ms);
  // Neither the drop caused by the second Connect nor Disconnect fires OnDisconnected.
  EXPECT_EQ(f.Log.Events(), (std::vector<std::string>{"connected", "connected"}));
}

TEST_F(SuperSocketClient, FailedConnectsReportAnErrorOnly) {
  TClientFixture f(true);
  // The short timing lets many idle rounds pass with no connection; each only tries a keep-alive,
  // which Send refuses, and counts nothing.
  f.Client.SetIdleTiming(20, 40);
  f.Client.Connect("127.0.0.1", foundation::ClosedPort());
  ASSERT_TRUE(f.Log.WaitFor("error -1 Connection failed."));
  // A name under the reserved .invalid domain never resolves, so the connect fails before any
  // socket connects.
  f.Client.Connect("no-such-host.invalid", 41000);
  ASSERT_TRUE(f.Log.WaitFor("error -1 Connection failed.", 2));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(f.Log.Events().size(), 2u) << "no OnDisconnected, not even from the idle thread";
}

TEST_F(SuperSocketClient, NothingFiresAfterTerminate) {
  TClientFixture f;
  ConnectTo(f);
  f.Client.Terminate();
  EXPECT_TRUE(Peer.WaitClosed());
  // After Terminate, Send refuses and Connect does nothing, so the peer sees no new connection
  // within 200 ms.
  EXPECT_FALSE(f.Client.Send(wire::IdlePacket()));
  f.Client.Connect("127.0.0.1", Peer.Port());
  EXPECT_FALSE(Peer.Accept(200ms));
  EXPECT_EQ(f.Log.Events(), (std::vector<std::string>{"connected"}));
}

}  // namespace
}  // namespace velotap
