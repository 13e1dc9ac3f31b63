#pragma once

// The relay between a student's screen-sharing client and a teacher's viewer. Every connection gets
// a number (101). A connection that presents a live number (102) becomes the viewer of the
// connection that owns it: both get 104, and from then on screen-stream packets (types below 100)
// pass between the two, and input packets (106 to 110) pass from the viewer to the student only.
// A number that is unknown, used or expired, or an address over its join limit, gets 103; when
// one side of a pair leaves, the other gets 105 and stays connected, unpaired.
// Threading: the io_context's one thread.

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <relay/RelayProtocol.h>

#include "ConnectionNumbers.h"
#include "JoinLimiter.h"
#include "RelaySession.h"

namespace relay {

struct TRelayOptions {
  uint16_t Port = 8282;
  std::chrono::seconds NumberLifetime{300};
  int JoinAttempts = 10;
  std::chrono::seconds JoinWindow{60};
};

class TRelayServer {
 public:
  TRelayServer(asio::io_context& AContext, const TRelayOptions& AOptions);
  uint16_t Port() const { return FAcceptor.local_endpoint().port(); }

 private:
  void Accept();
  void OnPacket(TRelaySession& ASession, const velotap::TPacket& APacket);
  void OnClosed(TRelaySession& ASession);
  void Join(TRelaySession& AViewer, const velotap::TPacket& APacket);
  TRelaySession* Find(uint64_t AKey) const;

  asio::ip::tcp::acceptor FAcceptor;
  TConnectionNumbers FNumbers;
  TJoinLimiter FJoinLimiter;
  uint64_t FNextKey = 1;
  std::unordered_map<uint64_t, std::shared_ptr<TRelaySession>> FSessions;
};

}  // namespace relay
