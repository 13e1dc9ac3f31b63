/*
 * Listens on one or more addresses, gives each accepted connection a key, a packet session and a
 * number, and pairs a viewer with the connection whose number it presents. FConnections maps keys
 * to connections. Handlers capture the key rather than the connection and look it up again each
 * time, so events after OnClosed find nothing. OnPacket sends join requests to Join, and forwards
 * any other packet to the peer once the type and pairing checks pass. OnClosed retires the number,
 * unpairs the peer and erases the entry. The accept loops and the ten-second prune timer run until
 * Stop closes them.
 */
#include "RelayServer.h"

#include <wire/Acceptor.h>

#include <algorithm>

#include "foundation/Trace.h"

namespace relay {

namespace {

void Signal(wire::TPacketSession& ASession, wire::TRelayPacket AType) { ASession.Send(AType, nullptr, 0); }

}  // namespace

TRelayServer::TRelayServer(asio::io_context& AContext, const TRelayOptions& AOptions)
    : FContext(AContext),
      FPruneTimer(AContext),
      FNumbers(AOptions.NumberLifetime),
      FJoinLimiter(AOptions.JoinAttempts, AOptions.JoinWindow) {
  // Every address is parsed before any is listened on, so a bad --listen throws before a socket is
  // opened.
  std::vector<asio::ip::address> addresses;
  for (const auto& text : AOptions.Listen) {
    asio::error_code error;
    const auto address = asio::ip::make_address(text, error);
    if (error) throw std::runtime_error("--listen " + text + ": not an IPv4 or IPv6 address");
    addresses.push_back(address);
  }
  if (addresses.empty()) addresses.push_back(asio::ip::address_v4::any());
  // With port 0 the first listener picks the port and the others take the same.
  for (const auto& address : addresses) Listen(address, FPort ? FPort : AOptions.Port);
  StartPrune();
}

void TRelayServer::Listen(const asio::ip::address& AAddress, uint16_t APort) {
  auto acceptor = wire::OpenAcceptor(FContext, AAddress, APort);
  // The port actually bound; with port 0 the first acceptor's choice is reused for every later
  // one.
  FPort = acceptor->local_endpoint().port();
  FAcceptors.push_back(std::move(acceptor));
  Accept(*FAcceptors.back());
}

void TRelayServer::Stop() {
  for (auto& acceptor : FAcceptors) {
    asio::error_code ignored;
    acceptor->close(ignored);
  }
  FPruneTimer.cancel();
  // Copied first: closing a session can lead to OnClosed, which erases from FConnections, and that
  // must not happen under the loop. The copies also keep each connection alive while it closes.
  std::vector<std::shared_ptr<TConnection>> connections;
  for (auto& [key, connection] : FConnections) connections.push_back(connection);
  for (auto& connection : connections) connection->Session->Close(std::string());
}

void TRelayServer::StartPrune() {
  FPruneTimer.expires_after(std::chrono::seconds(10));
  // The error case covers the cancel in Stop, which ends the chain.
  FPruneTimer.async_wait([this](const asio::error_code& AError) {
    if (AError) return;
    FNumbers.Prune(TConnectionNumbers::TClock::now());
    StartPrune();
  });
}

void TRelayServer::Accept(asio::ip::tcp::acceptor& AAcceptor) {
  AAcceptor.async_accept([this, &AAcceptor](const asio::error_code& AError, asio::ip::tcp::socket ASocket) {
    // Stop closes the acceptors, which aborts the pending accept; the is_open check keeps any late
    // completion from starting another.
    if (AError == asio::error::operation_aborted || !AAcceptor.is_open()) return;
    if (AError) {
      // Out of descriptors, most likely: trying again at once would only spin (and fill the log).
      // Connections that end free descriptors; the wait grows while the failures go on.
      FAcceptBackOff = std::min(std::chrono::milliseconds(1000), std::max(std::chrono::milliseconds(50), FAcceptBackOff * 2));
      foundation::Trace(foundation::Format("TRelayServer.Accept - %s; next try in %lld ms", AError.message().c_str(),
                                           (long long)FAcceptBackOff.count()));
      // The handler holds its own timer, which keeps the timer alive until it fires.
      auto retry = std::make_shared<asio::steady_timer>(FContext, FAcceptBackOff);
      retry->async_wait([this, retry, &AAcceptor](const asio::error_code& AWaitError) {
        if (!AWaitError && AAcceptor.is_open()) Accept(AAcceptor);
      });
      return;
    }
    FAcceptBackOff = std::chrono::milliseconds(0);
    Accepted(std::move(ASocket));
    Accept(AAcceptor);
  });
}

void TRelayServer::Accepted(asio::ip::tcp::socket ASocket) {
  // Keys start at 1, so 0 can stand for "no peer" in PeerKey and for "no owner" from Take.
  const uint64_t key = FNextKey++;
  wire::TPacketSession::TOptions options;
  options.KeepAlive = std::chrono::seconds(4);
  options.IdleTimeout = std::chrono::seconds(30);
  options.MaxPending = 4 * 1024 * 1024;
  options.Label = foundation::Format("relay #%llu", static_cast<unsigned long long>(key));
  auto shared = std::make_shared<TConnection>();
  // Stored before Start so that the handlers find the connection by its key.
  FConnections[key] = shared;
  TConnection& connection = *shared;
  connection.Key = key;
  connection.Session = std::make_shared<wire::TPacketSession>(std::move(ASocket), std::move(options));
  connection.Session->Start(
      [this, key](wire::TPacketSession&, wire::TPacket APacket) {
        const auto found = FConnections.find(key);
        if (found == FConnections.end()) return;
        // This copy keeps the connection alive while OnPacket sends to a peer, even if that send
        // closes it.
        const auto self = found->second;
        OnPacket(*self, APacket);
      },
      [this, key](wire::TPacketSession&) { OnClosed(key); });
  // The number maps back to this key; Join reaches the student through it.
  connection.Number = FNumbers.Issue(key, TConnectionNumbers::TClock::now());
  const auto number = wire::NumberPacket(wire::rcConnectionID, connection.Number);
  connection.Session->SendPacket(wire::TPacket(number.data()));
}

TRelayServer::TConnection* TRelayServer::Find(uint64_t AKey) {
  const auto found = FConnections.find(AKey);
  return found == FConnections.end() ? nullptr : found->second.get();
}

void TRelayServer::OnPacket(TConnection& AConnection, wire::TPacket APacket) {
  const uint8_t type = APacket.Type();
  const std::string& who = AConnection.Session->Label();
  // The minimum size for the type is checked before anything reads the packet's contents.
  if (APacket.Size() < wire::RelayPacketMinSize(type)) {
    AConnection.Session->TraceBadInput(foundation::Format("TRelayServer - packet %d of %d bytes from %s is too short; ignored", type,
                                         int(APacket.Size()), who.c_str()));
    return;
  }
  if (type == wire::rcConnectPeer) {
    Join(AConnection, APacket);
    return;
  }
  // Types of 100 and above that are not input are relay control packets; only rcConnectPeer is
  // handled from clients.
  if (type >= 100 && !wire::IsRelayInput(type)) {
    AConnection.Session->TraceBadInput(
        foundation::Format("TRelayServer - packet %d from %s is not for the relay; ignored", type, who.c_str()));
    return;
  }
  // A PeerKey that no longer resolves counts as unpaired too.
  TConnection* peer = AConnection.PeerKey ? Find(AConnection.PeerKey) : nullptr;
  if (!peer) {
    AConnection.Session->TraceBadInput(
        foundation::Format("TRelayServer - packet %d from %s before a peer is connected; ignored", type, who.c_str()));
    return;
  }
  // Input is replayed by the student's machine: only its viewer may send it.
  if (wire::IsRelayInput(type) && !AConnection.IsViewer) {
    AConnection.Session->TraceBadInput(
        foundation::Format("TRelayServer - input packet %d from the student side %s; ignored", type, who.c_str()));
    return;
  }
  peer->Session->SendPacket(APacket);
}

void TRelayServer::Join(TConnection& AViewer, wire::TPacket APacket) {
  const int32_t number = wire::PacketNumber(APacket);
  const std::string& who = AViewer.Session->Label();
  const std::string& address = AViewer.Session->Address();
  if (AViewer.PeerKey) {
    AViewer.Session->TraceBadInput("TRelayServer.Join - " + who + " is already joined; ignored");
    return;
  }
  const auto now = TConnectionNumbers::TClock::now();
  // The attempt is counted before the number is checked, so wrong guesses use up the limit as
  // well.
  if (!FJoinLimiter.Allow(address, now)) {
    AViewer.Session->TraceBadInput("TRelayServer.Join - too many attempts from " + address + "; refused");
    Signal(*AViewer.Session, wire::rcPeerConnectError);
    return;
  }
  // Take uses up the number even when the checks below then refuse the join.
  const uint64_t ownerKey = FNumbers.Take(number, now);
  TConnection* student = ownerKey ? Find(ownerKey) : nullptr;
  // Refused: a number that names no connection, the viewer's own number, or a student already
  // paired.
  if (!student || student == &AViewer || student->PeerKey) {
    AViewer.Session->TraceBadInput(foundation::Format("TRelayServer.Join - %s presented number %d, which is unknown, used or expired",
                                         who.c_str(), number));
    Signal(*AViewer.Session, wire::rcPeerConnectError);
    return;
  }
  // The viewer's own number is of no use from now on.
  FNumbers.Retire(AViewer.Number);
  // The student's number was used up by Take and the viewer's was retired, so neither side can be
  // joined again by number.
  AViewer.IsViewer = true;
  AViewer.PeerKey = student->Key;
  student->PeerKey = AViewer.Key;
  foundation::Trace("TRelayServer.Join - " + who + " joined " + student->Session->Label());
  Signal(*student->Session, wire::rcPeerConnected);
  Signal(*AViewer.Session, wire::rcPeerConnected);
}

void TRelayServer::OnClosed(uint64_t AKey) {
  // Returns null for a key already erased, so a second close of the same key does nothing.
  TConnection* connection = Find(AKey);
  if (!connection) return;
  FNumbers.Retire(connection->Number);
  if (TConnection* peer = connection->PeerKey ? Find(connection->PeerKey) : nullptr) {
    // The peer is left connected, unpaired, with no live number.
    peer->PeerKey = 0;
    peer->IsViewer = false;
    Signal(*peer->Session, wire::rcPeerDisconnected);
  }
  // The session's own handlers hold it until they return.
  FConnections.erase(AKey);
}

}  // namespace relay
