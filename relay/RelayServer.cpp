#include "RelayServer.h"

#include <cstring>

#include "foundation/Trace.h"

namespace relay {

namespace {

// The smallest packet (header included) each control type needs to be acted on.
int32_t NeededSize(uint8_t AType) {
  switch (AType) {
    case rcConnectPeer:
      return 7;
    case rcKeyDown:
    case rcKeyUp:
      return 5;
    case rcMouseEvent:
    case rcCursorPos:
    case rcMouseEvent2:
      return 13;
    default:
      return velotap::PACKET_HEADER_SIZE;
  }
}

bool IsInput(uint8_t AType) { return AType >= rcKeyDown && AType <= rcMouseEvent2; }

std::string Describe(const TRelaySession& ASession) {
  return foundation::Format("#%llu (%s)", static_cast<unsigned long long>(ASession.Key()), ASession.Address().c_str());
}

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
      auto session = std::make_shared<TRelaySession>(std::move(ASocket), key);
      FSessions[key] = session;
      session->Start([this](TRelaySession& ASession, const velotap::TPacket& APacket) { OnPacket(ASession, APacket); },
                     [this](TRelaySession& ASession) { OnClosed(ASession); });
      session->Number = FNumbers.Issue(key, TConnectionNumbers::TClock::now());
      session->Send(rcConnectionID, &session->Number, sizeof(session->Number));
    }
    Accept();
  });
}

TRelaySession* TRelayServer::Find(uint64_t AKey) const {
  const auto found = FSessions.find(AKey);
  return found == FSessions.end() ? nullptr : found->second.get();
}

void TRelayServer::OnPacket(TRelaySession& ASession, const velotap::TPacket& APacket) {
  const uint8_t type = APacket.PacketType;
  if (APacket.PacketSize < NeededSize(type)) {
    foundation::Trace(foundation::Format("TRelayServer - packet %d of %d bytes from %s is too short; ignored", type,
                                         APacket.PacketSize, Describe(ASession).c_str()));
    return;
  }
  if (type == rcConnectPeer) {
    Join(ASession, APacket);
    return;
  }
  if (type >= 100 && !IsInput(type)) {
    foundation::Trace(
        foundation::Format("TRelayServer - packet %d from %s is not for the relay; ignored", type, Describe(ASession).c_str()));
    return;
  }
  TRelaySession* peer = ASession.PeerKey ? Find(ASession.PeerKey) : nullptr;
  if (!peer) {
    foundation::Trace(foundation::Format("TRelayServer - packet %d from %s before a peer is connected; ignored", type,
                                         Describe(ASession).c_str()));
    return;
  }
  // Input is replayed by the student's machine: only its viewer may send it.
  if (IsInput(type) && !ASession.IsViewer) {
    foundation::Trace(foundation::Format("TRelayServer - input packet %d from the student side %s; ignored", type,
                                         Describe(ASession).c_str()));
    return;
  }
  peer->SendPacket(APacket);
}

void TRelayServer::Join(TRelaySession& AViewer, const velotap::TPacket& APacket) {
  int32_t number;
  std::memcpy(&number, APacket.Data(), sizeof(number));
  if (AViewer.PeerKey) {
    foundation::Trace("TRelayServer.Join - " + Describe(AViewer) + " is already joined; ignored");
    return;
  }
  const auto now = TConnectionNumbers::TClock::now();
  if (!FJoinLimiter.Allow(AViewer.Address(), now)) {
    foundation::Trace("TRelayServer.Join - too many attempts from " + AViewer.Address() + "; refused");
    AViewer.Send(rcPeerConnectError, nullptr, 0);
    return;
  }
  const uint64_t ownerKey = FNumbers.Take(number, now);
  TRelaySession* student = ownerKey ? Find(ownerKey) : nullptr;
  if (!student || student == &AViewer || student->PeerKey) {
    foundation::Trace(foundation::Format("TRelayServer.Join - %s presented number %d, which is unknown, used or expired",
                                         Describe(AViewer).c_str(), number));
    AViewer.Send(rcPeerConnectError, nullptr, 0);
    return;
  }
  // The viewer's own number is of no use from now on.
  FNumbers.Retire(AViewer.Number);
  AViewer.IsViewer = true;
  AViewer.PeerKey = student->Key();
  student->PeerKey = AViewer.Key();
  foundation::Trace("TRelayServer.Join - " + Describe(AViewer) + " joined " + Describe(*student));
  student->Send(rcPeerConnected, nullptr, 0);
  AViewer.Send(rcPeerConnected, nullptr, 0);
}

void TRelayServer::OnClosed(TRelaySession& ASession) {
  FNumbers.Retire(ASession.Number);
  if (TRelaySession* peer = ASession.PeerKey ? Find(ASession.PeerKey) : nullptr) {
    peer->PeerKey = 0;
    peer->IsViewer = false;
    peer->Send(rcPeerDisconnected, nullptr, 0);
  }
  // The session's own handlers hold it until they return.
  FSessions.erase(ASession.Key());
}

}  // namespace relay
