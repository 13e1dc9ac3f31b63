/*
 * Wraps one socket in three loops that all hold a shared_from_this reference. Receive reads blocks
 * into FReader and passes each whole packet other than the idle packet to FOnPacket. Write sends
 * FOutgoing front to back, one write at a time. Tick sends a keep-alive every four seconds and
 * counts silent rounds. The object must already be owned by a shared_ptr when Start is called.
 * Close runs once: it stops the timer and the socket, then calls the owner's closed handler.
 */
#include "RelaySession.h"

#include <cstring>

#include "foundation/Trace.h"

namespace relay {

namespace {
constexpr auto kTick = std::chrono::seconds(4);
// Eight rounds of 4 seconds without a byte.
constexpr int kSilentTicksAllowed = 7;
}  // namespace

TRelaySession::TRelaySession(asio::ip::tcp::socket ASocket, uint64_t AKey)
    : FSocket(std::move(ASocket)), FTimer(FSocket.get_executor()), FKey(AKey), FBlock(velotap::PACKET_SIZE) {
  asio::error_code error;
  const auto endpoint = FSocket.remote_endpoint(error);
  if (!error) FAddress = endpoint.address().to_string();
  // Without the delay, small input packets are not held back waiting for more bytes.
  FSocket.set_option(asio::ip::tcp::no_delay(true), error);
}

void TRelaySession::Start(TPacketEvent AOnPacket, TClosedEvent AOnClosed) {
  FOnPacket = std::move(AOnPacket);
  FOnClosed = std::move(AOnClosed);
  Receive();
  Tick();
}

void TRelaySession::Send(uint8_t AType, const void* AData, size_t ASize) {
  // A packet too large for one frame is dropped without notice.
  if (FClosed || ASize + velotap::PACKET_HEADER_SIZE > size_t(velotap::PACKET_SIZE)) return;
  std::vector<uint8_t> packet(ASize + velotap::PACKET_HEADER_SIZE);
  // The first two bytes hold the total length, header included, low byte first.
  packet[0] = static_cast<uint8_t>(packet.size());
  packet[1] = static_cast<uint8_t>(packet.size() >> 8);
  packet[2] = AType;
  if (ASize) std::memcpy(packet.data() + velotap::PACKET_HEADER_SIZE, AData, ASize);
  FPendingBytes += packet.size();
  FOutgoing.push_back(std::move(packet));
  // The packet that crosses the limit is queued anyway, and the session then closes.
  if (FPendingBytes > kMaxPendingBytes) {
    // A peer that sends faster than this side reads would otherwise grow the relay without end.
    foundation::Trace("TRelaySession - " + FAddress + " does not take its output; closing");
    Close();
    return;
  }
  // A write starts only when the queue was empty before this packet; otherwise the completion
  // handler moves on to this one.
  if (FOutgoing.size() == 1) Write();
}

void TRelaySession::SendPacket(const velotap::TPacket& APacket) {
  Send(APacket.PacketType, APacket.Data(), size_t(APacket.DataSize()));
}

void TRelaySession::Write() {
  auto self = shared_from_this();
  asio::async_write(FSocket, asio::buffer(FOutgoing.front()), [self](const asio::error_code& AError, size_t) {
    if (AError) {
      self->Close();
      return;
    }
    // Bytes leave the count only once written, so FPendingBytes includes the write in flight.
    self->FPendingBytes -= self->FOutgoing.front().size();
    self->FOutgoing.pop_front();
    if (!self->FOutgoing.empty() && !self->FClosed) self->Write();
  });
}

void TRelaySession::Receive() {
  auto self = shared_from_this();
  FSocket.async_read_some(asio::buffer(FBlock), [self](const asio::error_code& AError, size_t ACount) {
    if (AError || self->FClosed) {
      self->Close();
      return;
    }
    // Any bytes reset the count, so only consecutive silent ticks close the session.
    self->FSilentTicks = 0;
    const std::string label = "relay " + self->FAddress;
    self->FReader.Write(label, self->FBlock.data(), static_cast<int32_t>(ACount));
    // One read can complete several packets; the loop stops as soon as a handler closes the
    // session.
    while (const velotap::TPacket* packet = self->FReader.Read()) {
      if (packet->PacketType != velotap::IDLE_PACKET_TYPE) self->FOnPacket(*self, *packet);
      if (self->FClosed) return;
    }
    if (self->FReader.IsBroken()) {
      foundation::Trace("TRelaySession - bytes that are no packet from " + self->FAddress + "; closing");
      self->Close();
      return;
    }
    self->Receive();
  });
}

void TRelaySession::Tick() {
  auto self = shared_from_this();
  FTimer.expires_after(kTick);
  FTimer.async_wait([self](const asio::error_code& AError) {
    if (AError || self->FClosed) return;
    // With 4 s ticks, the eighth consecutive tick with no bytes closes the session.
    if (++self->FSilentTicks > kSilentTicksAllowed) {
      foundation::Trace("TRelaySession - no data from " + self->FAddress + " for 30 seconds; closing");
      self->Close();
      return;
    }
    self->SendPacket(velotap::IdlePacket());
    self->Tick();
  });
}

void TRelaySession::Close() {
  if (FClosed) return;
  // The owner lets go of the session in its closed handler; it lives until this call returns.
  auto self = shared_from_this();
  FClosed = true;
  asio::error_code ignored;
  FTimer.cancel();
  FSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  FSocket.close(ignored);
  if (FOnClosed) {
    // Moved out before the call, so a nested Close cannot run the handler again.
    auto onClosed = std::move(FOnClosed);
    onClosed(*this);
  }
}

}  // namespace relay
