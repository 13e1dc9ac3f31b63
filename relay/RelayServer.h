#pragma once

// The relay between a student's screen-sharing client and a teacher's viewer. Every connection gets
// a number (101). A connection that presents a live number (102) becomes the viewer of the
// connection that owns it: both get 104, and from then on screen-stream packets (types below 100)
// pass between the two, and input packets (106 to 110) pass from the viewer to the student only.
// A number that is unknown, used or expired, or an address over its join limit, gets 103; when
// one side of a pair leaves, the other gets 105 and stays connected, unpaired. Each connection
// gets a keep-alive every 4 seconds and is dropped after 30 silent ones, or once it leaves more
// than 4 MiB of its output unread. When accept fails (out of descriptors) it waits before the next
// try, longer each time; expired numbers are forgotten every few seconds.
// Threading: the io_context's one thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// After the standard headers, as in every unit that shares handlers with wire/: Asio chooses its
// handler allocator by what the standard library has declared before it, and a block allocated by
// one choice must not be freed by the other.
#include <asio.hpp>

#include <wire/PacketSession.h>
#include <wire/RelayProtocol.h>

#include "ConnectionNumbers.h"
#include "JoinLimiter.h"

namespace relay {

struct TRelayOptions {
  uint16_t Port = 8282;
  // The addresses to listen on (IPv4 or IPv6); none: every IPv4 address.
  std::vector<std::string> Listen;
  std::chrono::seconds NumberLifetime{300};
  int JoinAttempts = 10;
  std::chrono::seconds JoinWindow{60};
};

class TRelayServer {
 public:
  // Throws when an address is no address or cannot be listened on.
  TRelayServer(asio::io_context& AContext, const TRelayOptions& AOptions);
  uint16_t Port() const { return FPort; }
  // Stops accepting and closes every connection; the io_context then runs out of work.
  void Stop();

 private:
  // A connection and its pairing.
  struct TConnection {
    uint64_t Key = 0;
    std::shared_ptr<wire::TPacketSession> Session;
    int32_t Number = 0;     // the number issued to this connection
    uint64_t PeerKey = 0;   // 0 while not joined
    bool IsViewer = false;  // joined by presenting a number
  };

  void Listen(const asio::ip::address& AAddress, uint16_t APort);
  void Accept(asio::ip::tcp::acceptor& AAcceptor);
  void Accepted(asio::ip::tcp::socket ASocket);
  void StartPrune();
  void OnPacket(TConnection& AConnection, wire::TPacket APacket);
  void OnClosed(uint64_t AKey);
  void Join(TConnection& AViewer, wire::TPacket APacket);
  TConnection* Find(uint64_t AKey);

  asio::io_context& FContext;
  std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> FAcceptors;
  uint16_t FPort = 0;
  asio::steady_timer FPruneTimer;
  // The wait before the next accept after a failed one; doubles up to a second, zero after a success.
  std::chrono::milliseconds FAcceptBackOff{0};
  TConnectionNumbers FNumbers;
  TJoinLimiter FJoinLimiter;
  uint64_t FNextKey = 1;
  // Shared: a handler that runs keeps its own connection alive while a send it makes closes others.
  std::unordered_map<uint64_t, std::shared_ptr<TConnection>> FConnections;
};

}  // namespace relay
