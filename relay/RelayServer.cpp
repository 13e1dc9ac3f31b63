#include "RelayServer.h"

#include "foundation/Trace.h"

namespace relay {

namespace {

void Signal(wire::TPacketSession& ASession, wire::TRelayPacket AType) { ASession.Send(AType, nullptr, 0); }

}  // namespace

TRelayServer::TRelayServer(asio::io_context& AContext, const TRelayOptions& AOptions)
    : FAcceptor(AContext, asio::ip::tcp::endpoint(asio::ip::tcp::v4(), AOptions.Port)),
      FNumbers(AOptions.NumberLifetime),
      FJoinLimiter(AOptions.JoinAttempts, AOptions.JoinWindow) {
  Accept();
}

void TRelayServer::Accept() {
  FAcceptor.async_accept([this](const asio::error_code& AError, asio::ip::tcp::socket ASocket) {
    if (AError) {
      if (AError == asio::error::operation_aborted) return;
      foundation::Trace("TRelayServer.Accept - " + AError.message());
    } else {
      const uint64_t key = FNextKey++;
      wire::TPacketSession::TOptions options;
      options.KeepAlive = std::chrono::seconds(4);
      options.IdleTimeout = std::chrono::seconds(30);
      options.MaxPending = 4 * 1024 * 1024;
      options.Label = foundation::Format("relay #%llu", static_cast<unsigned long long>(key));
      auto shared = std::make_shared<TConnection>();
      FConnections[key] = shared;
      TConnection& connection = *shared;
      connection.Key = key;
      connection.Session = std::make_shared<wire::TPacketSession>(std::move(ASocket), std::move(options));
      connection.Session->Start(
          [this, key](wire::TPacketSession&, wire::TPacket APacket) {
            const auto found = FConnections.find(key);
            if (found == FConnections.end()) return;
            const auto self = found->second;
            OnPacket(*self, APacket);
          },
          [this, key](wire::TPacketSession&) { OnClosed(key); });
      connection.Number = FNumbers.Issue(key, TConnectionNumbers::TClock::now());
      const auto number = wire::NumberPacket(wire::rcConnectionID, connection.Number);
      connection.Session->SendPacket(wire::TPacket(number.data()));
    }
    Accept();
  });
}

TRelayServer::TConnection* TRelayServer::Find(uint64_t AKey) {
  const auto found = FConnections.find(AKey);
  return found == FConnections.end() ? nullptr : found->second.get();
}

void TRelayServer::OnPacket(TConnection& AConnection, wire::TPacket APacket) {
  const uint8_t type = APacket.Type();
  const std::string& who = AConnection.Session->Label();
  if (APacket.Size() < wire::RelayPacketMinSize(type)) {
    foundation::Trace(foundation::Format("TRelayServer - packet %d of %d bytes from %s is too short; ignored", type,
                                         int(APacket.Size()), who.c_str()));
    return;
  }
  if (type == wire::rcConnectPeer) {
    Join(AConnection, APacket);
    return;
  }
  if (type >= 100 && !wire::IsRelayInput(type)) {
    foundation::Trace(foundation::Format("TRelayServer - packet %d from %s is not for the relay; ignored", type, who.c_str()));
    return;
  }
  TConnection* peer = AConnection.PeerKey ? Find(AConnection.PeerKey) : nullptr;
  if (!peer) {
    foundation::Trace(
        foundation::Format("TRelayServer - packet %d from %s before a peer is connected; ignored", type, who.c_str()));
    return;
  }
  // Input is replayed by the student's machine: only its viewer may send it.
  if (wire::IsRelayInput(type) && !AConnection.IsViewer) {
    foundation::Trace(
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
    foundation::Trace("TRelayServer.Join - " + who + " is already joined; ignored");
    return;
  }
  const auto now = TConnectionNumbers::TClock::now();
  if (!FJoinLimiter.Allow(address, now)) {
    foundation::Trace("TRelayServer.Join - too many attempts from " + address + "; refused");
    Signal(*AViewer.Session, wire::rcPeerConnectError);
    return;
  }
  const uint64_t ownerKey = FNumbers.Take(number, now);
  TConnection* student = ownerKey ? Find(ownerKey) : nullptr;
  if (!student || student == &AViewer || student->PeerKey) {
    foundation::Trace(foundation::Format("TRelayServer.Join - %s presented number %d, which is unknown, used or expired",
                                         who.c_str(), number));
    Signal(*AViewer.Session, wire::rcPeerConnectError);
    return;
  }
  // The viewer's own number is of no use from now on.
  FNumbers.Retire(AViewer.Number);
  AViewer.IsViewer = true;
  AViewer.PeerKey = student->Key;
  student->PeerKey = AViewer.Key;
  foundation::Trace("TRelayServer.Join - " + who + " joined " + student->Session->Label());
  Signal(*student->Session, wire::rcPeerConnected);
  Signal(*AViewer.Session, wire::rcPeerConnected);
}

void TRelayServer::OnClosed(uint64_t AKey) {
  TConnection* connection = Find(AKey);
  if (!connection) return;
  FNumbers.Retire(connection->Number);
  if (TConnection* peer = connection->PeerKey ? Find(connection->PeerKey) : nullptr) {
    peer->PeerKey = 0;
    peer->IsViewer = false;
    Signal(*peer->Session, wire::rcPeerDisconnected);
  }
  // The session's own handlers hold it until they return.
  FConnections.erase(AKey);
}

}  // namespace relay
