/*
 * Reads from the socket into the packet reader and hands each complete packet to FOnPacket. Send
 * frames packets into a queue and asks the owner once, through FOnOutput, to call Flush later.
 * Flush starts one asynchronous write at a time, and each completion pops the packets it wrote.
 * Every handler holds shared_from_this, so the session lives while I/O is pending. Close runs once
 * and ends with FOnClosed.
 */
#include "Session.h"

#include <foundation/Trace.h>

namespace callcenter {

using foundation::Format;
using foundation::Trace;

TSession::TSession(asio::ip::tcp::socket ASocket, int32_t AID, size_t AMaxPending, TPacketHandler AOnPacket,
                   TClosedHandler AOnClosed, TOutputHandler AOnOutput)
    : FSocket(std::move(ASocket)),
      FID(AID),
      FMaxPending(AMaxPending),
      FOnPacket(std::move(AOnPacket)),
      FOnClosed(std::move(AOnClosed)),
      FOnOutput(std::move(AOnOutput)),
      FLastReceived(std::chrono::steady_clock::now()) {
  asio::error_code ec;
  const auto endpoint = FSocket.remote_endpoint(ec);
  // "?" when the peer is already gone.
  FAddress = ec ? std::string("?") : endpoint.address().to_string();
  // Small packets go out without delay. A failure here is ignored.
  FSocket.set_option(asio::ip::tcp::no_delay(true), ec);
}

void TSession::Start() { StartRead(); }

void TSession::StartRead() {
  FSocket.async_read_some(asio::buffer(FBuffer), [self = shared_from_this()](const asio::error_code& AError, size_t ACount) {
    if (self->FClosed) return;
    // End of file or a zero-byte read closes the session with no trace line.
    if (AError || ACount == 0) {
      self->Close(AError && AError != asio::error::eof ? "read - " + AError.message() : std::string());
      return;
    }
    self->FLastReceived = std::chrono::steady_clock::now();
    self->FReader.Write(Format("connection %d", self->FID), self->FBuffer.data(), int32_t(ACount));
    while (velotap::PPacket packet = self->FReader.Read()) {
      self->FOnPacket(*self, *packet);
      // The packet handler may have closed the session, and the remaining packets are then
      // dropped.
      if (self->FClosed) return;
    }
    if (self->FReader.IsBroken()) {
      self->Close("a packet that cannot be framed");
      return;
    }
    // The next read starts only after every buffered packet is handled, so at most one read is
    // outstanding.
    self->StartRead();
  });
}

void TSession::Send(uint8_t AType, const std::string& APayload) {
  if (FClosed) return;
  if (APayload.size() > size_t(velotap::PACKET_SIZE - velotap::PACKET_HEADER_SIZE)) {
    Trace(Format("TSession.Send - connection %d: a payload of %zu bytes not sent", FID, APayload.size()));
    return;
  }
  const size_t size = APayload.size() + velotap::PACKET_HEADER_SIZE;
  std::string bytes;
  bytes.reserve(size);
  // The two length bytes count the header and the payload, low byte first.
  bytes += char(size & 0xFF);
  bytes += char(size >> 8);
  bytes += char(AType);
  bytes += APayload;
  FPending += bytes.size();
  FOutput.push_back(std::move(bytes));
  // The packet is queued before the check, so FPending includes it when it is compared.
  if (FPending > FMaxPending) {
    Close(Format("%zu bytes of output not taken", FPending));
    return;
  }
  // FFlushRequested makes FOnOutput fire once per batch, until Flush clears it.
  if (!FWriting && !FFlushRequested) {
    FFlushRequested = true;
    FOnOutput(*this);
  }
}

void TSession::Flush() {
  FFlushRequested = false;
  if (!FClosed && !FWriting && !FOutput.empty()) StartWrite();
}

void TSession::StartWrite() {
  FWriting = true;
  std::vector<asio::const_buffer> buffers;
  for (const auto& item : FOutput) {
    buffers.emplace_back(asio::buffer(item));
    // At most 64 packets per write. count is passed on so the completion pops exactly those, and
    // packets queued meanwhile stay.
    if (buffers.size() == 64) break;
  }
  const size_t count = buffers.size();
  asio::async_write(FSocket, buffers, [self = shared_from_this(), count](const asio::error_code& AError, size_t) {
    if (self->FClosed) return;
    if (AError) {
      self->Close("write - " + AError.message());
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      self->FPending -= self->FOutput.front().size();
      self->FOutput.pop_front();
    }
    // FWriting stays true while writes chain, so Flush never starts a second write beside this
    // one.
    if (self->FOutput.empty())
      self->FWriting = false;
    else
      self->StartWrite();
  });
}

void TSession::Close(const std::string& AReason) {
  // FClosed is set first, so later calls and the callbacks of aborted operations return at once.
  if (FClosed) return;
  FClosed = true;
  if (!AReason.empty()) Trace(Format("TSession.Close - connection %d (%s): %s", FID, FAddress.c_str(), AReason.c_str()));
  asio::error_code ignored;
  FSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  // The queued output stays until the session goes: an aborted write may still name its buffers.
  FSocket.close(ignored);
  if (FOnClosed) FOnClosed(*this);
}

}  // namespace callcenter
