#include "orvexcode/board/UDPSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <asio/ip/address_v4.hpp>

#include "TraceCapture.h"

using board::TUDPSocket;

namespace {

using namespace std::chrono_literals;
using asio::ip::udp;

constexpr const char* kLoopback = "127.0.0.1";

struct TDatagram {
  std::string Host;
  int32_t Port;
  std::string Payload;
};

// Collects what a socket's receive handler sees, for the test thread to wait on.
class TInbox {
 public:
  void Attach(TUDPSocket& ASocket) {
    ASocket.SetOnReceived([this](const std::string& AHost, int32_t APort, const void* AData, int32_t ASize) {
      std::scoped_lock lock(FLock);
      FItems.push_back({AHost, APort, std::string(static_cast<const char*>(AData), static_cast<size_t>(ASize))});
      FChanged.notify_all();
    });
  }
  std::vector<TDatagram> WaitFor(size_t ACount) {
    std::unique_lock lock(FLock);
    FChanged.wait_for(lock, 5s, [&] { return FItems.size() >= ACount; });
    return FItems;
  }

 private:
  std::mutex FLock;  // guards FItems
  std::condition_variable FChanged;
  std::vector<TDatagram> FItems;
};

// Sets the socket to bind on loopback to a port of the system's choice.
void PrepareLoopback(TUDPSocket& ASocket, udp::socket& AProbe) {
  // Asks the system for a free port, then lets the component bind it.
  AProbe.open(udp::v4());
  AProbe.bind(udp::endpoint(asio::ip::make_address_v4(kLoopback), 0));
  const int32_t port = AProbe.local_endpoint().port();
  AProbe.close();
  ASocket.SetBindHost(kLoopback);
  ASocket.SetPort(port);
}

// A socket bound on loopback to a port of the system's choice.
void StartOnLoopback(TUDPSocket& ASocket, udp::socket& AProbe) {
  PrepareLoopback(ASocket, AProbe);
  ASocket.Start(true);
}

class UDPSocketTest : public ::testing::Test {
 protected:
  asio::io_context FContext;
  udp::socket FProbe{FContext};
};

TEST_F(UDPSocketTest, DatagramsArriveInOrderWithTheSendersAddress) {
  TUDPSocket receiver, sender;
  TInbox inbox;
  inbox.Attach(receiver);
  StartOnLoopback(receiver, FProbe);
  StartOnLoopback(sender, FProbe);
  ASSERT_TRUE(receiver.Active());
  EXPECT_TRUE(receiver.IsServer());

  const std::string binary("a\0b\xff", 4);
  sender.SendTo(kLoopback, receiver.Port(), "first");
  sender.SendTo(kLoopback, receiver.Port(), binary.data(), static_cast<int32_t>(binary.size()));
  sender.SendTo(kLoopback, receiver.Port(), "안녕하세요");
  const auto got = inbox.WaitFor(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Payload, "first");
  EXPECT_EQ(got[1].Payload, binary);
  EXPECT_EQ(got[2].Payload, "안녕하세요");
  for (const auto& datagram : got) {
    EXPECT_EQ(datagram.Host, kLoopback);
    EXPECT_EQ(datagram.Port, sender.Port());
  }
}

TEST_F(UDPSocketTest, AnEmptyTextLeavesAsOneZeroLengthDatagram) {
  udp::socket peer(FContext, udp::endpoint(asio::ip::make_address_v4(kLoopback), 0));
  TUDPSocket sender;
  StartOnLoopback(sender, FProbe);
  sender.SendTo(kLoopback, peer.local_endpoint().port(), "");
  sender.SendTo(kLoopback, peer.local_endpoint().port(), "next");
  char buffer[16];
  udp::endpoint from;
  EXPECT_EQ(peer.receive_from(asio::buffer(buffer), from), 0u);
  EXPECT_EQ(from.port(), sender.Port());
  EXPECT_EQ(peer.receive_from(asio::buffer(buffer), from), 4u);
}

// A datagram sent while no socket is open is dropped; one sent while the socket is open but not
// bound waits in the queue and leaves, first and in order, once the socket is started with binding.
TEST_F(UDPSocketTest, DatagramsSentBeforeBindingWaitForTheStart) {
  TUDPSocket receiver, sender;
  TInbox inbox;
  inbox.Attach(receiver);
  StartOnLoopback(receiver, FProbe);

  PrepareLoopback(sender, FProbe);
  sender.SendTo(kLoopback, receiver.Port(), "before start");
  sender.Start(false);
  EXPECT_FALSE(sender.Active());
  EXPECT_FALSE(sender.IsServer());
  sender.SendTo(kLoopback, receiver.Port(), "queued 1");
  sender.SendTo(kLoopback, receiver.Port(), "queued 2");
  sender.Start(true);
  EXPECT_TRUE(sender.Active());
  sender.SendTo(kLoopback, receiver.Port(), "after binding");

  const auto got = inbox.WaitFor(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Payload, "queued 1");
  EXPECT_EQ(got[1].Payload, "queued 2");
  EXPECT_EQ(got[2].Payload, "after binding");
}

// Datagrams to no usable destination are dropped: the one sent afterwards is the first to arrive,
// and nothing is traced.
TEST_F(UDPSocketTest, UnsendableDatagramsAreDroppedSilently) {
  TUDPSocket receiver, sender;
  TInbox inbox;
  inbox.Attach(receiver);
  StartOnLoopback(receiver, FProbe);
  foundation::TTraceCapture capture;

  StartOnLoopback(sender, FProbe);
  sender.SendTo("localhost", receiver.Port(), "a name, not an address");
  sender.SendTo("127.0.0", receiver.Port(), "short address");
  sender.SendTo(kLoopback, 0, "port zero");
  sender.SendTo(kLoopback, 65536 + receiver.Port(), "port out of range");
  sender.SendTo(kLoopback, receiver.Port(), "delivered");

  const auto got = inbox.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Payload, "delivered");
  EXPECT_TRUE(capture.Matching("TUDPSocket").empty());
}

TEST_F(UDPSocketTest, PortZeroTakesTheHighestFreePortBelowTheTakenOnes) {
  const auto loopback = asio::ip::make_address_v4(kLoopback);
  // The two top ports are taken: by us, or already by someone else.
  std::vector<std::unique_ptr<udp::socket>> holders;
  for (unsigned short port : {65534, 65533}) {
    auto holder = std::make_unique<udp::socket>(FContext, udp::v4());
    asio::error_code error;
    holder->bind(udp::endpoint(loopback, port), error);
    holders.push_back(std::move(holder));
  }
  udp::socket probe(FContext, udp::v4());
  asio::error_code probeError;
  probe.bind(udp::endpoint(loopback, 65532), probeError);
  probe.close();

  TUDPSocket socket;
  socket.SetBindHost(kLoopback);
  socket.Start(true);
  EXPECT_TRUE(socket.Active());
  EXPECT_LT(socket.Port(), 65533);
  EXPECT_GT(socket.Port(), 0);
  if (!probeError) {
    EXPECT_EQ(socket.Port(), 65532);
  }
}

TEST_F(UDPSocketTest, ATakenPortIsRefused) {
  udp::socket holder(FContext, udp::endpoint(asio::ip::make_address_v4(kLoopback), 0));
  TUDPSocket socket;
  socket.SetBindHost(kLoopback);
  socket.SetPort(holder.local_endpoint().port());
  try {
    socket.Start(true);
    FAIL() << "binding a taken port succeeded";
  } catch (const board::EUDPSocketError& error) {
    EXPECT_STREQ(error.what(), "The port is already using.");
  }
  EXPECT_FALSE(socket.Active());
}

TEST_F(UDPSocketTest, PropertiesOfTheSocketAreRefusedWhileItIsOpen) {
  TUDPSocket socket;
  socket.Start(false);
  for (auto change : std::vector<std::function<void()>>{[&] { socket.SetPort(1234); },
                                                        [&] { socket.SetBufferSize(4096); },
                                                        [&] { socket.SetBindHost(kLoopback); }}) {
    try {
      change();
      ADD_FAILURE() << "a change was accepted while the socket was open";
    } catch (const board::EUDPSocketError& error) {
      EXPECT_STREQ(error.what(), "Socket has opened.  Close it before you change this property.");
    }
  }
  EXPECT_EQ(socket.Port(), 0);
  EXPECT_EQ(socket.BufferSize(), TUDPSocket::kDefaultBufferSize);
  socket.Stop();
  socket.SetBufferSize(4096);
  socket.SetPort(1234);
  EXPECT_EQ(socket.BufferSize(), 4096);
  EXPECT_EQ(socket.Port(), 1234);
  EXPECT_THROW(socket.SetBindHost("localhost"), board::EUDPSocketError);
}

// A datagram larger than the receive buffer arrives cut to the buffer's size rather than
// overrunning it.
TEST_F(UDPSocketTest, ASmallBufferCutsALargeDatagram) {
  TUDPSocket receiver, sender;
  TInbox inbox;
  inbox.Attach(receiver);
  receiver.SetBufferSize(8);
  StartOnLoopback(receiver, FProbe);
  StartOnLoopback(sender, FProbe);
  sender.SendTo(kLoopback, receiver.Port(), std::string(1000, 'x'));
  const auto got = inbox.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Payload, std::string(8, 'x'));
}

}  // namespace
