/*
 * Runs a TPacketSession over a loopback connection to a TTestPeer and checks what it delivers,
 * sends and closes on. The fixture's Open connects, starts the session with callbacks that write
 * "type:text", "closed" and "output held" to Log, and runs the io_context on its own thread. Tests
 * touch the session only through OnIOThread, so every session call happens on that thread, and
 * they read the session's output through Peer.
 */
#include <wire/PacketSession.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "TestPeer.h"

namespace wire {
namespace {

using namespace std::chrono_literals;

// A session over a connection to a test peer, run by an I/O thread of its own; the test talks to
// the session by posting to that thread and reads what it sends through the peer.
class PacketSession : public ::testing::Test {
 protected:
  void Open(TPacketSession::TOptions AOptions) {
    asio::ip::tcp::socket socket(FContext);
    socket.connect({asio::ip::address_v4::loopback(), uint16_t(Peer.Port())});
    ASSERT_TRUE(Peer.Accept());
    FSession = std::make_shared<TPacketSession>(std::move(socket), std::move(AOptions));
    FSession->Start(
        [this](TPacketSession&, TPacket APacket) { Log.Add(std::to_string(APacket.Type()) + ":" + APacket.Text()); },
        [this](TPacketSession&) { Log.Add("closed"); }, [this](TPacketSession&) { Log.Add("output held"); });
    // FWork keeps run() from returning while no work is pending, until TearDown releases it.
    FRunner = std::thread([this] { FContext.run(); });
  }
  // Runs ATask on the session's thread and waits for it.
  void OnIOThread(std::function<void(TPacketSession&)> ATask) {
    std::promise<void> done;
    // Capturing by reference is sound because the caller blocks until the task has run.
    asio::post(FContext, [&] {
      ATask(*FSession);
      done.set_value();
    });
    done.get_future().wait();
  }
  void TearDown() override {
    // The session is closed on its own thread before the guard is released, so run() can return
    // and the join below ends.
    if (FSession) OnIOThread([](TPacketSession& ASession) { ASession.Close(""); });
    FWork.reset();
    if (FRunner.joinable()) FRunner.join();
  }

  TTestPeer Peer;
  TEventLog Log;

 private:
  asio::io_context FContext;
  asio::executor_work_guard<asio::io_context::executor_type> FWork = asio::make_work_guard(FContext);
  std::shared_ptr<TPacketSession> FSession;
  std::thread FRunner;
};

TEST_F(PacketSession, HandsOverWholePacketsButNotTheKeepAlive) {
  Open({});
  // The third packet is cut after two bytes, inside its header; the type-255 keep-alive in between
  // must not reach the callback.
  Peer.Write(WirePacket(1, "a") + WirePacket(255, "") + WirePacket(2, "bc").substr(0, 2));
  Peer.Write(WirePacket(2, "bc").substr(2));
  ASSERT_TRUE(Log.WaitFor("2:bc"));
  EXPECT_EQ(Log.Events(), (std::vector<std::string>{"1:a", "2:bc"}));
}

TEST_F(PacketSession, SendsKeepAlivesAndDropsASilentPeer) {
  TPacketSession::TOptions options;
  options.KeepAlive = 50ms;
  options.IdleTimeout = 400ms;
  Open(options);
  // Six bytes are two 3-byte keep-alives, sent at the 50 ms interval.
  EXPECT_EQ(Peer.Read(6, 2s), WirePacket(255, "") + WirePacket(255, ""));
  // A peer that talks is kept past the timeout.
  for (int i = 0; i < 6; ++i) {
    Peer.Write(WirePacket(255, ""));
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(Log.Count("closed"), 0u);
  EXPECT_TRUE(Log.WaitFor("closed", 1, 3s)) << "silent for longer than the timeout";
  EXPECT_TRUE(Peer.WaitClosed());
}

TEST_F(PacketSession, ClosesOnBytesThatAreNoPacket) {
  Open({});
  // Size 2 is below the 3-byte header, so the session closes right after delivering "1:a".
  Peer.Write(WirePacket(1, "a") + WireHeader(2, 9) + "xx");
  ASSERT_TRUE(Log.WaitFor("closed"));
  EXPECT_EQ(Log.Events(), (std::vector<std::string>{"1:a", "closed"}));
  EXPECT_TRUE(Peer.WaitClosed());
}

TEST_F(PacketSession, HeldOutputWaitsForFlush) {
  TPacketSession::TOptions options;
  options.HoldOutput = true;
  Open(options);
  OnIOThread([](TPacketSession& ASession) {
    ASession.Send(5, std::string("one"));
    ASession.Send(6, std::string("two"));
  });
  // Two sends are held, but the callback fires only once.
  EXPECT_EQ(Log.Count("output held"), 1u) << "reported once until the flush";
  EXPECT_EQ(Peer.Read(1, 200ms), "") << "nothing goes out before the flush";
  OnIOThread([](TPacketSession& ASession) { ASession.Flush(); });
  // Twelve bytes are the two 6-byte packets, in the order they were sent.
  EXPECT_EQ(Peer.Read(12), WirePacket(5, "one") + WirePacket(6, "two"));
}

TEST_F(PacketSession, ClosesWhenOutputPilesUpAndRefusesOversizedPayloads) {
  TPacketSession::TOptions options;
  options.HoldOutput = true;
  options.MaxPending = 100;
  Open(options);
  OnIOThread([](TPacketSession& ASession) {
    // kMaxPacketSize - 2 bytes of payload plus the header is one byte over kMaxPacketSize.
    ASession.Send(1, std::string(kMaxPacketSize - 2, 'x'));  // one byte too many: not sent
    // This 63-byte packet stays under MaxPending of 100.
    ASession.Send(1, std::string(60, 'a'));
  });
  EXPECT_EQ(Log.Count("closed"), 0u) << "the oversized payload was dropped, not queued";
  // A second 63 bytes brings the held output to 126, over 100, which closes the session.
  OnIOThread([](TPacketSession& ASession) { ASession.Send(1, std::string(60, 'b')); });
  EXPECT_EQ(Log.Count("closed"), 1u);
  EXPECT_TRUE(Peer.WaitClosed());
}

}  // namespace
}  // namespace wire
