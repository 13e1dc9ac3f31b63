#pragma once

// One connection to the relay: reads whole packets and hands them to its owner, writes packets in
// the order given, sends a keep-alive every 4 seconds and closes a connection that has been silent
// for 30 seconds (a client sends its own keep-alive every 4 seconds). A connection whose bytes cannot
// be framed as packets is closed, and so is one that does not take its output: more than
// kMaxPendingBytes waiting to be written.
// Threading: the relay's I/O thread (one io_context run by one thread).

#include <asio.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "velotap/net/PacketReader.h"

namespace relay {

inline constexpr size_t kMaxPendingBytes = 4 * 1024 * 1024;

class TRelaySession : public std::enable_shared_from_this<TRelaySession> {
 public:
  using TPacketEvent = std::function<void(TRelaySession&, const velotap::TPacket&)>;
  using TClosedEvent = std::function<void(TRelaySession&)>;

  TRelaySession(asio::ip::tcp::socket ASocket, uint64_t AKey);
  void Start(TPacketEvent AOnPacket, TClosedEvent AOnClosed);
  void Send(uint8_t AType, const void* AData, size_t ASize);
  void SendPacket(const velotap::TPacket& APacket);
  void Close();

  uint64_t Key() const { return FKey; }
  const std::string& Address() const { return FAddress; }

  // The pairing, kept here by the server.
  int32_t Number = 0;          // the number issued to this connection
  uint64_t PeerKey = 0;        // 0 while not joined
  bool IsViewer = false;       // joined by presenting a number

 private:
  void Receive();
  void Write();
  void Tick();

  asio::ip::tcp::socket FSocket;
  asio::steady_timer FTimer;
  uint64_t FKey;
  std::string FAddress;
  velotap::TPacketReader FReader;
  std::vector<uint8_t> FBlock;
  std::deque<std::vector<uint8_t>> FOutgoing;
  size_t FPendingBytes = 0;
  int FSilentTicks = 0;
  bool FClosed = false;
  TPacketEvent FOnPacket;
  TClosedEvent FOnClosed;
};

}  // namespace relay
