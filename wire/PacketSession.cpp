/*
 * Runs one connection on asio callbacks, each completion starting the next. Start sets the
 * handlers, then begins the read loop and the tick timer; whole packets from FReader, keep-alives
 * aside, go to OnPacket. Send queues copies in FOutput, which one chain of gathered writes drains
 * while FWriting is set. One timer serves the keep-alive and then SendAndClose's deadline. Close
 * runs only once.
 */
#include "PacketSession.h"

#include <cstring>

#include <foundation/Trace.h>

namespace wire {

using foundation::Format;
using foundation::Trace;

TPacketSession::TPacketSession(asio::ip::tcp::socket ASocket, TOptions AOptions)
    : FSocket(std::move(ASocket)),
      FTimer(FSocket.get_executor()),
      FOptions(std::move(AOptions)),
      FLastReceived(std::chrono::steady_clock::now()) {
  asio::error_code error;
  const auto endpoint = FSocket.remote_endpoint(error);
  FAddress = error ? std::string("?") : endpoint.address().to_string();
  FSocket.set_option(asio::ip::tcp::no_delay(true), error);
}

// shared_from_this needs the session to be owned by a shared_ptr before this call. The handlers
// are set first because reading may call them.
void TPacketSession::Start(TPacketEvent AOnPacket, TClosedEvent AOnClosed, TOutputEvent AOnOutput) {
  FOnPacket = std::move(AOnPacket);
  FOnClosed = std::move(AOnClosed);
  FOnOutput = std::move(AOnOutput);
  StartRead();
  StartTick();
}

void TPacketSession::StartRead() {
  FSocket.async_read_some(asio::buffer(FBlock), [self = shared_from_this()](const asio::error_code& AError, size_t ACount) {
    if (self->FClosed) return;
    if (AError || ACount == 0) {
      // End of stream closes without a trace line; any other error names itself in the reason.
      self->Close(AError && AError != asio::error::eof ? "read - " + AError.message() : std::string());
      return;
    }
    // Any bytes, keep-alives included, restart the silence clock.
    self->FLastReceived = std::chrono::steady_clock::now();
    self->FReader.Write(self->FOptions.Label, self->FBlock.data(), int32_t(ACount));
    while (const auto packet = self->FReader.Read()) {
      // The view lies in FReader's block and lasts only until the next Write, so a handler that
      // keeps it must copy it.
      if (packet->Type() != kIdlePacketType) self->FOnPacket(*self, *packet);
      if (self->FClosed) return;
    }
    // Packets ahead of the one that cannot be framed have already been delivered.
    if (self->FReader.IsBroken()) {
      self->Close("a packet that cannot be framed");
      return;
    }
    self->StartRead();
  });
}

void TPacketSession::StartTick() {
  FTimer.expires_after(FOptions.KeepAlive);
  FTimer.async_wait([self = shared_from_this()](const asio::error_code& AError) {
    if (AError || self->FClosed) return;
    // With 4 s ticks and a 30 s limit, silence is noticed 30 to 34 s after the last bytes arrived.
    if (std::chrono::steady_clock::now() - self->FLastReceived > self->FOptions.IdleTimeout) {
      self->Close("silent for too long");
      return;
    }
    // The keep-alive goes through Send, so it counts toward MaxPending and, under HoldOutput,
    // waits for Flush.
    self->SendPacket(IdlePacket());
    self->StartTick();
  });
}

void TPacketSession::Send(uint8_t AType, const void* AData, size_t ASize) {
  if (FClosed) return;
  auto packet = TPacketBuffer::Make(AType, AData, ASize);
  if (!packet) {
    Trace(Format("TPacketSession.Send - %s: packet %d not sent", FOptions.Label.c_str(), int(AType)));
    return;
  }
  // The packet is queued before the check, so the packet that takes the total over MaxPending
  // closes the session.
  FPending += packet->Size();
  FOutput.emplace_back(packet->Bytes(), packet->Bytes() + packet->Size());
  if (FPending > FOptions.MaxPending) {
    Close(Format("%zu bytes of output not taken", FPending));
    return;
  }
  if (FWriting) return;
  if (!FOptions.HoldOutput) {
    StartWrite();
  } else if (!FOutputReported) {
    FOutputReported = true;
    if (FOnOutput) FOnOutput(*this);
  }
}

void TPacketSession::Flush() {
  FOutputReported = false;
  if (!FClosed && !FWriting && !FOutput.empty()) StartWrite();
}

void TPacketSession::StartWrite() {
  FWriting = true;
  // Whatever has queued up goes out in one gathered write.
  std::vector<asio::const_buffer> buffers;
  for (const auto& item : FOutput) {
    buffers.emplace_back(asio::buffer(item));
    // A write takes at most 64 entries. count lets the completion pop exactly those entries, even
    // if Send appended more meanwhile.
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
    if (self->FOutput.empty()) {
      self->FWriting = false;
      if (self->FClosing) self->Close(std::string());
    } else
      self->StartWrite();
  });
}

void TPacketSession::TraceBadInput(const std::string& ALine) {
  if (auto line = FBadInput.Admit(ALine)) Trace(*line);
}

void TPacketSession::SendAndClose(uint8_t AType, const std::string& APayload, std::chrono::milliseconds ATimeout) {
  if (FClosed) return;
  Send(AType, APayload);
  // Send closes the session when the farewell takes the output over MaxPending.
  if (FClosed) return;
  FClosing = true;
  if (!FWriting) StartWrite();
  // Cancelling ends the keep-alive tick; its handler sees the error and stops.
  FTimer.cancel();
  FTimer.expires_after(ATimeout);
  FTimer.async_wait([self = shared_from_this()](const asio::error_code& AError) {
    // If the writes finish first, Close cancels this wait and the error skips the close.
    if (!AError) self->Close("the farewell was not taken in time");
  });
}

void TPacketSession::Close(const std::string& AReason) {
  if (FClosed) return;
  if (auto held = FBadInput.Remaining()) Trace(Format("%s: %s", FOptions.Label.c_str(), held->c_str()));
  // The owner lets go of the session in its closed handler; it lives until this call returns.
  auto self = shared_from_this();
  FClosed = true;
  if (!AReason.empty())
    Trace(Format("TPacketSession.Close - %s (%s): %s", FOptions.Label.c_str(), FAddress.c_str(), AReason.c_str()));
  asio::error_code ignored;
  FTimer.cancel();
  FSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  FSocket.close(ignored);
  if (FOnClosed) {
    // The handler is moved out first so it runs only once.
    auto onClosed = std::move(FOnClosed);
    onClosed(*this);
  }
}

}  // namespace wire
