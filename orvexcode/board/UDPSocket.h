#pragma once

// A small IPv4 UDP endpoint with a send queue and a receive queue, each served by its own worker:
// "TUDPSocket.FMainThread" sends queued datagrams in order and reads the socket between sends;
// "TUDPSocket.FRecvThread" hands received datagrams to OnReceived.
//
// Threading: create, configure, Start, Stop, SendTo and destroy on one thread (the owner's); the
// main worker alone sends and receives; OnReceived runs on the receive worker. FSocketLock guards
// the socket, which the owner replaces or closes in Start and Stop while the main worker uses it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "foundation/Packet.h"
#include "foundation/SimpleThread.h"
#include "foundation/SuspensionQueue.h"

namespace board {

// One datagram: the peer's dotted IPv4 address and port, and a copy of the payload.
struct TPacketUDP {
  TPacketUDP(std::string AHost, int32_t APort, const void* AData, int32_t ASize)
      : Host(std::move(AHost)), Port(APort), Memory(AData, ASize) {}
  std::string Host;
  int32_t Port = 0;
  foundation::TMemory Memory;
};

class EUDPSocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The receive handler: the peer's address and port and the payload, valid during the call only.
using TUDPReceivedEvent =
    std::function<void(const std::string& APeerIP, int32_t APeerPort, const void* AData, int32_t ASize)>;

class TUDPSocket {
 public:
  static constexpr int32_t kDefaultBufferSize = 1048576;

  TUDPSocket();
  ~TUDPSocket();
  TUDPSocket(const TUDPSocket&) = delete;
  TUDPSocket& operator=(const TUDPSocket&) = delete;

  // Opens the socket; with ANeedBinding binds it to Port on BindHost, and when Port is 0 to the
  // first free port counting down from 65534. Raises "Can't open Socket" or "The port is already
  // using.".
  void Start(bool ANeedBinding);
  void Stop();

  // Queues one datagram to AHost (a dotted IPv4 address; no name look-up) and APort. Nothing happens
  // while no socket is open. A socket opened without binding is not served, so what is queued then
  // waits and goes out, in order, once the socket is started with binding. A host that is not an
  // address is dropped by the worker without a report.
  void SendTo(const std::string& AHost, int32_t APort, const std::string& AText);
  void SendTo(const std::string& AHost, int32_t APort, const void* AData, int32_t ASize);

  bool Active() const { return FActive.load(); }
  bool IsServer() const { return FIsServer.load(); }
  int32_t Port() const { return FPort; }
  // Both setters raise "Socket has opened.  Close it before you change this property." while a
  // socket is open.
  void SetPort(int32_t APort);
  int32_t BufferSize() const { return FBufferSize; }
  void SetBufferSize(int32_t ASize);
  // The local address to bind; "0.0.0.0" (every local address) unless set. Refused while open.
  const std::string& BindHost() const { return FBindHost; }
  void SetBindHost(const std::string& AHost);
  int32_t TimeOutRead() const { return FTimeOutRead.load(); }
  void SetTimeOutRead(int32_t AMs) { FTimeOutRead.store(AMs); }
  int32_t TimeOutWrite() const { return FTimeOutWrite.load(); }
  void SetTimeOutWrite(int32_t AMs) { FTimeOutWrite.store(AMs); }
  // Set under a lock, since the receive worker reads it at any time.
  void SetOnReceived(TUDPReceivedEvent AHandler);

 private:
  void ExecuteMain(foundation::TSimpleThread& AThread);
  void ExecuteRecv(foundation::TSimpleThread& AThread);
  // One pass over a bound socket: sends what is queued, then waits at most FTimeOutRead for one
  // datagram. False when the socket is not served (closed or unbound).
  bool ServeOnce();
  void SendPacket(const TPacketUDP& APacket);
  void ReceiveOnce();
  bool TryBind(int32_t APort);
  void CheckClosed() const;

  asio::io_context FContext;
  asio::ip::udp::socket FSocket;
  std::mutex FSocketLock;  // guards FSocket
  foundation::TSuspensionQueue<std::unique_ptr<TPacketUDP>> FSendQueue;
  // A null packet wakes the receive worker to end.
  foundation::TSuspensionQueue<std::unique_ptr<TPacketUDP>> FRecvQueue;
  std::vector<uint8_t> FBuffer;
  int32_t FBufferSize = kDefaultBufferSize;
  int32_t FPort = 0;
  std::string FBindHost = "0.0.0.0";
  std::atomic<bool> FOpen{false};
  std::atomic<bool> FActive{false};
  std::mutex FHandlerLock;  // guards FOnReceived
  TUDPReceivedEvent FOnReceived;
  std::atomic<int32_t> FTimeOutRead{1};
  std::atomic<int32_t> FTimeOutWrite{5};
  std::atomic<bool> FIsServer{false};
  // Last, so that they start after and end before everything they use.
  std::unique_ptr<foundation::TSimpleThread> FMainThread;
  std::unique_ptr<foundation::TSimpleThread> FRecvThread;
};

}  // namespace board
