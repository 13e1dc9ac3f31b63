#pragma once

// A TCP client that exchanges length-prefixed packets over one connection. One io_context, run by
// the client's one I/O thread, performs every connect, close, receive and send in the order they
// were requested; with the idle check, a timer on that io_context sends a keep-alive packet every
// 4 s and closes a connection on which nothing has arrived for about 20 s. The client knows nothing of what packets
// mean.
//
// Threading: events fire on the I/O thread (set them before the first Connect); Send may be called
// from any thread, and packets from several threads never interleave on the wire. Connect,
// Disconnect and Terminate may be called from any thread. Never destroy the client from one of its
// own events: the destructor waits for the I/O thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wire/Packet.h>

namespace foundation {
class TSimpleThread;
}

namespace velotap {

class TSuperSocketClient {
 public:
  using TErrorEvent = std::function<void(TSuperSocketClient& ASender, int AErrorCode, const std::string& AMsg)>;
  using TNotifyEvent = std::function<void(TSuperSocketClient& ASender)>;
  // The packet lies in the client's receive buffer: copy what is kept before returning.
  using TReceivedEvent = std::function<void(TSuperSocketClient& ASender, wire::TPacket APacket)>;

  static constexpr int kKeepAliveIntervalMs = 4000;
  static constexpr int kIdleTimeoutMs = 20000;
  // Send waits (at most kSendQueueWaitMs) while this much is queued and not yet written.
  static constexpr size_t kSendQueueLimit = 1 << 20;
  static constexpr int kSendQueueWaitMs = 2000;

  explicit TSuperSocketClient(bool AIdleCheck);
  ~TSuperSocketClient();
  TSuperSocketClient(const TSuperSocketClient&) = delete;
  TSuperSocketClient& operator=(const TSuperSocketClient&) = delete;

  // Drops any open connection silently, then connects; OnConnected or OnError(-1, "Connection failed.").
  void Connect(const std::string& AHost, int APort);
  // Closes the connection without OnDisconnected.
  void Disconnect();
  // Sends a copy of the packet; nothing happens while not connected. A packet above wire::kMaxPacketSize is
  // refused with a trace line. Returns whether the packet was sent or queued. While more than
  // kSendQueueLimit bytes wait for the socket, the caller waits up to kSendQueueWaitMs first.
  bool Send(wire::TPacket APacket);
  // Stops the I/O thread; no event fires afterwards and no request may follow.
  void Terminate();
  // Runs ATask on the I/O thread once ADelay has passed (a timer on the client's io_context);
  // dropped when the client terminates first.
  void RunAfter(std::chrono::milliseconds ADelay, std::function<void()> ATask);

  bool Connected() const { return FConnected.load(); }
  bool UseNagel() const { return FUseNagel.load(); }
  void SetUseNagel(bool AValue) { FUseNagel.store(AValue); }
  // The idle check's timing (keep-alive period, and silence after which the connection is closed);
  // the defaults are 4 s and 20 s. Shorter values serve the tests.
  void SetIdleTiming(int AKeepAliveIntervalMs, int AIdleTimeoutMs);

  TErrorEvent OnError;
  TNotifyEvent OnConnected;
  TNotifyEvent OnDisconnected;
  TReceivedEvent OnReceived;

  // Idle rounds without a received byte, counted on the I/O thread; read by the tests.
  std::atomic<int32_t> IdleCount{0};

 private:
  struct TEngine;
  bool IsIOThread() const;

  std::unique_ptr<TEngine> FEngine;
  std::atomic<bool> FConnected{false};
  std::atomic<bool> FUseNagel{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<int> FKeepAliveIntervalMs{kKeepAliveIntervalMs};
  std::atomic<int> FIdleTimeoutMs{kIdleTimeoutMs};
  // Declared last: destroyed first, so that no thread outlives the state it uses.
  std::unique_ptr<foundation::TSimpleThread> FIOThread;
};

}  // namespace velotap
