#pragma once

// One client connection of a packet server (the call center, the relay). It reads whole packets
// and hands them to its owner (the keep-alive is dropped here), writes packets in the order given,
// sends a keep-alive every KeepAlive and closes the connection once it has been silent for longer
// than IdleTimeout, once its bytes cannot be framed, or once more than MaxPending bytes of its output
// wait to be written (a peer that stops reading must not make the server hold its traffic without
// bound). With HoldOutput, what is sent waits for Flush: the call center lets a turn's output go
// only after the turn's writes are stored.
// Threading: the server's I/O thread (one io_context run by one thread); every event fires there.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <asio.hpp>

#include "LineThrottle.h"
#include "PacketReader.h"

namespace wire {

class TPacketSession : public std::enable_shared_from_this<TPacketSession> {
 public:
  struct TOptions {
    std::chrono::milliseconds KeepAlive{4000};
    std::chrono::milliseconds IdleTimeout{30000};
    size_t MaxPending = 4 * 1024 * 1024;
    bool HoldOutput = false;
    // Names the connection in trace lines.
    std::string Label;
  };
  using TPacketEvent = std::function<void(TPacketSession& ASession, TPacket APacket)>;
  using TClosedEvent = std::function<void(TPacketSession& ASession)>;
  // Output is held and waits for Flush; fired once until the next Flush.
  using TOutputEvent = std::function<void(TPacketSession& ASession)>;

  TPacketSession(asio::ip::tcp::socket ASocket, TOptions AOptions);
  TPacketSession(const TPacketSession&) = delete;
  TPacketSession& operator=(const TPacketSession&) = delete;

  void Start(TPacketEvent AOnPacket, TClosedEvent AOnClosed, TOutputEvent AOnOutput = {});
  // Queues one packet; a payload too large for any receiver is traced and not sent.
  void Send(uint8_t AType, const void* AData, size_t ASize);
  void Send(uint8_t AType, const std::string& APayload) { Send(AType, APayload.data(), APayload.size()); }
  void SendPacket(TPacket APacket) { Send(APacket.Type(), APacket.Data(), size_t(APacket.DataSize())); }
  // Starts writing the held output.
  void Flush();
  // Closes the connection once (the reason goes to the trace when not empty); OnClosed follows.
  void Close(const std::string& AReason);
  bool Closed() const { return FClosed; }
  // Traces a line about this peer's bad input, at most one a second (with the count held back).
  void TraceBadInput(const std::string& ALine);
  // Queues AType, then closes once everything queued has been written or after ATimeout: a
  // farewell that reaches a reading peer and cannot hold the server up.
  void SendAndClose(uint8_t AType, const std::string& APayload, std::chrono::milliseconds ATimeout);

  const std::string& Address() const { return FAddress; }
  const std::string& Label() const { return FOptions.Label; }

 private:
  void StartRead();
  void StartWrite();
  void StartTick();

  asio::ip::tcp::socket FSocket;
  asio::steady_timer FTimer;
  const TOptions FOptions;
  std::string FAddress;
  TPacketEvent FOnPacket;
  TClosedEvent FOnClosed;
  TOutputEvent FOnOutput;
  TPacketReader FReader;
  std::array<uint8_t, kMaxPacketSize> FBlock;
  // Kept until the session goes, even after Close: an aborted write may still name its buffers.
  std::deque<std::vector<uint8_t>> FOutput;
  size_t FPending = 0;
  bool FWriting = false;
  bool FOutputReported = false;
  bool FClosed = false;
  bool FClosing = false;  // SendAndClose: close when the output is written
  TLineThrottle FBadInput;
  std::chrono::steady_clock::time_point FLastReceived;
};

}  // namespace wire
