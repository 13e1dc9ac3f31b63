/*
 * Runs an IPv4 UDP endpoint on two workers. On each pass the main worker, at time-critical
 * priority, sends everything in the send queue and then waits briefly for one datagram, but only
 * while the socket is bound. The receive worker pops those datagrams and calls the handler outside
 * every lock. Start and Stop open and close the socket on the owner's thread under FSocketLock,
 * the lock each send and receive also holds. The port, buffer size and bind host can only be
 * changed while the socket is closed.
 */
#include "UDPSocket.h"

#include <poll.h>

#include <algorithm>
#include <exception>

#include <asio/buffer.hpp>
#include <asio/ip/address_v4.hpp>

#include "foundation/Trace.h"

namespace board {

namespace {

using asio::ip::udp;

// The foundation's priority scale: 15 is time critical.
constexpr int kTimeCritical = 15;

constexpr const char* kSocketHasOpened = "Socket has opened.  Close it before you change this property.";

// True only when poll reports one of AEvents; an error or hang-up alone gives false. A negative
// time-out is raised to 0, because poll would otherwise wait without limit, here while FSocketLock
// is held.
bool WaitFor(int AFd, short AEvents, int32_t ATimeOutMs) {
  pollfd entry{AFd, AEvents, 0};
  return ::poll(&entry, 1, std::max(ATimeOutMs, 0)) > 0 && (entry.revents & AEvents) != 0;
}

}  // namespace

TUDPSocket::TUDPSocket() : FSocket(FContext), FBuffer(static_cast<size_t>(kDefaultBufferSize)) {
  FMainThread = std::make_unique<foundation::TSimpleThread>(
      "TUDPSocket.FMainThread", [this](foundation::TSimpleThread& AThread) { ExecuteMain(AThread); });
  FRecvThread = std::make_unique<foundation::TSimpleThread>(
      "TUDPSocket.FRecvThread", [this](foundation::TSimpleThread& AThread) { ExecuteRecv(AThread); });
}

// Both workers are stopped and joined here: the main worker fills FBuffer and the receive worker
// calls the handler, so neither may outlive the object.
TUDPSocket::~TUDPSocket() {
  Stop();
  FMainThread->Terminate();
  FMainThread.reset();
  // Terminate comes before the null packet: once Pop returns, the loop must see Terminated, or it
  // would wait in Pop again with nothing left to wake it.
  FRecvThread->Terminate();
  FRecvQueue.Push(nullptr);
  FRecvThread.reset();
}

void TUDPSocket::Start(bool ANeedBinding) {
  // Stop takes FSocketLock, a plain mutex, so it must run before the lock below; it also closes a
  // socket left from an earlier Start.
  Stop();
  FIsServer.store(ANeedBinding);
  std::scoped_lock lock(FSocketLock);
  asio::error_code error;
  FSocket.open(udp::v4(), error);
  if (error) throw EUDPSocketError("Can't open Socket");
  // The system may cap the sizes; a refusal leaves its defaults, which still work.
  FSocket.set_option(asio::socket_base::receive_buffer_size(FBufferSize), error);
  FSocket.set_option(asio::socket_base::send_buffer_size(FBufferSize), error);
  // The read and write time-outs are waits before each call (see ServeOnce), so the socket itself
  // never blocks.
  FSocket.non_blocking(true, error);
  // Set before binding, so SendTo accepts datagrams even on a socket that is never bound; they
  // stay queued because FActive stays false.
  FOpen.store(true);
  if (!ANeedBinding) return;
  bool bound = false;
  // A set port is tried alone. With 0 the loop decrements before each try, so 65534 is tried first
  // and 1 last; the port found stays in FPort, so a later Start(true) tries only that port.
  if (FPort != 0) {
    bound = TryBind(FPort);
  } else {
    FPort = 65535;
    while (!bound && FPort > 0) {
      --FPort;
      bound = TryBind(FPort);
    }
  }
  FActive.store(bound);
  if (!bound) throw EUDPSocketError("The port is already using.");
}

bool TUDPSocket::TryBind(int32_t APort) {
  asio::error_code error;
  const auto address = asio::ip::make_address_v4(FBindHost, error);
  if (error) return false;
  FSocket.bind(udp::endpoint(address, static_cast<unsigned short>(APort)), error);
  return !error;
}

void TUDPSocket::Stop() {
  // The flags drop before the lock is taken, so the worker's next ServeOnce returns at once; the
  // lock then waits out a send or read wait already under way. The send queue is kept.
  FActive.store(false);
  FIsServer.store(false);
  FOpen.store(false);
  std::scoped_lock lock(FSocketLock);
  asio::error_code error;
  if (FSocket.is_open()) FSocket.close(error);
}

void TUDPSocket::SendTo(const std::string& AHost, int32_t APort, const std::string& AText) {
  SendTo(AHost, APort, AText.data(), static_cast<int32_t>(AText.size()));
}

void TUDPSocket::SendTo(const std::string& AHost, int32_t APort, const void* AData, int32_t ASize) {
  if (!FOpen.load()) return;
  FSendQueue.Push(std::make_unique<TPacketUDP>(AHost, APort, AData, std::max(ASize, 0)));
}

void TUDPSocket::CheckClosed() const {
  if (FOpen.load()) throw EUDPSocketError(kSocketHasOpened);
}

void TUDPSocket::SetPort(int32_t APort) {
  CheckClosed();
  FPort = APort;
}

void TUDPSocket::SetBufferSize(int32_t ASize) {
  CheckClosed();
  std::scoped_lock lock(FSocketLock);
  // Sizes below 1 become 1. ReceiveOnce reads into FBuffer under this same lock; the socket
  // options take the new size at the next Start.
  FBufferSize = std::max(ASize, 1);
  FBuffer.assign(static_cast<size_t>(FBufferSize), 0);
}

void TUDPSocket::SetBindHost(const std::string& AHost) {
  CheckClosed();
  asio::error_code error;
  // Only checked here; TryBind parses the address again at each bind.
  asio::ip::make_address_v4(AHost, error);
  if (error) throw EUDPSocketError("Not an IPv4 address: " + AHost);
  FBindHost = AHost;
}

void TUDPSocket::SetOnReceived(TUDPReceivedEvent AHandler) {
  std::scoped_lock lock(FHandlerLock);
  FOnReceived = std::move(AHandler);
}

void TUDPSocket::ExecuteMain(foundation::TSimpleThread& AThread) {
  // Taken out of the registry, so that the program's later priority changes leave it alone.
  foundation::UnregisterThread(AThread.ThreadID());
  foundation::ApplyThreadPriority(AThread.ThreadID(), kTimeCritical);
  std::string lastError;
  while (!AThread.Terminated()) {
    bool served = false;
    try {
      served = ServeOnce();
      // Cleared after a good pass, so a failure that comes back later is traced again.
      lastError.clear();
    } catch (const std::exception& error) {
      // A failure that repeats every pass is traced once.
      if (lastError != error.what()) foundation::Trace(std::string("TUDPSocket.Execute - ") + error.what());
      lastError = error.what();
    }
    // The sleep paces only the idle loop; while bound, the read wait in ReceiveOnce paces it (1 ms
    // by default).
    if (!served) AThread.Sleep(5);
  }
}

bool TUDPSocket::ServeOnce() {
  if (!FActive.load()) return false;
  std::unique_ptr<TPacketUDP> packet;
  while (FSendQueue.Get(packet)) SendPacket(*packet);
  ReceiveOnce();
  return true;
}

void TUDPSocket::SendPacket(const TPacketUDP& APacket) {
  asio::error_code error;
  const auto address = asio::ip::make_address_v4(APacket.Host, error);
  // A host that is not a dotted address, or a port outside the range, is no destination: the
  // datagram is dropped without a report.
  if (error || APacket.Port <= 0 || APacket.Port > 65535) return;
  const udp::endpoint destination(address, static_cast<unsigned short>(APacket.Port));
  const auto payload = asio::buffer(APacket.Memory.Data, static_cast<size_t>(std::max(APacket.Memory.Size, 0)));
  std::scoped_lock lock(FSocketLock);
  if (!FSocket.is_open()) return;
  FSocket.send_to(payload, destination, 0, error);
  // A full send buffer gives would_block; the worker then waits up to FTimeOutWrite (5 ms by
  // default) for room and tries once more. A second failure is traced and the datagram is lost.
  if (error == asio::error::would_block && WaitFor(FSocket.native_handle(), POLLOUT, FTimeOutWrite.load()))
    FSocket.send_to(payload, destination, 0, error);
  if (error)
    foundation::Trace(foundation::Format("TUDPSocket.SendTo - %s:%d - %s", APacket.Host.c_str(), APacket.Port,
                                         error.message().c_str()));
}

void TUDPSocket::ReceiveOnce() {
  std::scoped_lock lock(FSocketLock);
  // The lock is held through the read wait, so Stop and Start may wait up to FTimeOutRead.
  if (!FSocket.is_open() || !WaitFor(FSocket.native_handle(), POLLIN, FTimeOutRead.load())) return;
  udp::endpoint peer;
  asio::error_code error;
  const size_t got = FSocket.receive_from(asio::buffer(FBuffer), peer, 0, error);
  // A wake-up with no datagram behind it is not an error. Any other error goes up to ExecuteMain,
  // which traces it.
  if (error == asio::error::would_block) return;
  if (error) throw asio::system_error(error);
  // An empty datagram is dropped and never reaches the handler.
  if (got == 0) return;
  FRecvQueue.Push(std::make_unique<TPacketUDP>(peer.address().to_string(), peer.port(), FBuffer.data(),
                                               static_cast<int32_t>(got)));
}

void TUDPSocket::ExecuteRecv(foundation::TSimpleThread& AThread) {
  while (!AThread.Terminated()) {
    const auto packet = FRecvQueue.Pop();
    if (!packet) continue;
    TUDPReceivedEvent handler;
    {
      std::scoped_lock lock(FHandlerLock);
      handler = FOnReceived;
    }
    if (!handler) continue;
    // Caught so that a throwing handler costs one trace, not the receive worker.
    try {
      handler(packet->Host, packet->Port, packet->Memory.Data, packet->Memory.Size);
    } catch (const std::exception& error) {
      foundation::Trace(std::string("TUDPSocket.OnReceived - ") + error.what());
    }
  }
}

}  // namespace board
