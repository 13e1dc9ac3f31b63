#include "SuperSocketClient.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <sys/socket.h>
#include <utility>

#include <asio.hpp>

#include <foundation/SimpleThread.h>
#include <foundation/Trace.h>

#include "MemoryPool.h"
#include <wire/PacketReader.h>

namespace velotap {

using foundation::Format;
using foundation::Trace;

// Everything the I/O thread owns. The send queue is the one part other threads touch.
struct TSuperSocketClient::TEngine {
  explicit TEngine(TSuperSocketClient& AOwner) : Owner(AOwner), Work(asio::make_work_guard(Context)) {}

  TSuperSocketClient& Owner;
  // Declared before the context: handlers that never ran give their blocks back when the context
  // destroys them, after the I/O thread has ended.
  TMemoryPool MemoryPool;  // I/O thread only
  asio::io_context Context;
  asio::executor_work_guard<asio::io_context::executor_type> Work;
  std::unique_ptr<asio::ip::tcp::socket> Socket;  // I/O thread only
  wire::TPacketReader Reader;                           // I/O thread only

  // A receive block that goes back to the pool whatever becomes of the read that holds it.
  class TBlock {
   public:
    explicit TBlock(TMemoryPool& APool) : FPool(&APool), FData(APool.Get()) {}
    TBlock(TBlock&& AOther) noexcept : FPool(AOther.FPool), FData(std::exchange(AOther.FData, nullptr)) {}
    TBlock& operator=(TBlock&&) = delete;
    ~TBlock() {
      if (FData) FPool->Release(FData);
    }
    void* Data() const { return FData; }

   private:
    TMemoryPool* FPool;
    void* FData;
  };
  // Counts connections; an operation of an earlier connection that completes late finds another
  // number and stays silent. Written on the I/O thread only.
  std::atomic<uint64_t> Generation{0};

  struct TQueued {
    uint64_t Generation;
    wire::TPacketBuffer Packet;
    size_t Offset;  // bytes of the packet already on the wire
  };
  std::mutex SendLock;  // guards SendQueue, QueuedBytes, Writing and SendHandle
  std::condition_variable SendDrained;
  std::deque<TQueued> SendQueue;
  size_t QueuedBytes = 0;  // of the packets queued or being written
  bool Writing = false;
  // The socket's descriptor for sends made on the caller's thread; it is closed only under
  // SendLock, so a caller never writes to a descriptor that has been reused.
  int SendHandle = -1;
  std::vector<wire::TPacketBuffer> InFlight;  // I/O thread only: the packets of the write under way

  // The idle check: the keep-alive and the count of silent rounds. I/O thread only.
  std::unique_ptr<asio::steady_timer> IdleTimer;
  void StartIdleTimer();
  void IdleRound();

  void DoConnect(const std::string& AHost, int APort);
  void DoCloseSocket();
  void DoDisconnected();
  void DoTerminate();
  void StartReceive();
  void DoReceived(const void* ABlock, int32_t ACount);
  void StartWrite();
  template <typename TEvent, typename... TArgs>
  void Fire(const TEvent& AEvent, const char* AName, TArgs&&... AArgs);
};

template <typename TEvent, typename... TArgs>
void TSuperSocketClient::TEngine::Fire(const TEvent& AEvent, const char* AName, TArgs&&... AArgs) {
  if (!AEvent || Owner.FTerminated.load()) return;
  try {
    AEvent(Owner, std::forward<TArgs>(AArgs)...);
  } catch (const std::exception& e) {
    Trace(Format("TSuperSocketClient.%s - %s", AName, e.what()));
  }
}

void TSuperSocketClient::TEngine::DoCloseSocket() {
  if (!Socket) return;
  std::lock_guard lock(SendLock);
  asio::error_code ignored;
  Socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  Socket->close(ignored);
  Socket.reset();
  SendHandle = -1;
  Owner.FConnected.store(false);
  ++Generation;
  SendQueue.clear();
  QueuedBytes = 0;
  SendDrained.notify_all();
}

void TSuperSocketClient::TEngine::DoDisconnected() {
  if (!Socket) return;
  DoCloseSocket();
  Fire(Owner.OnDisconnected, "OnDisconnected");
}

void TSuperSocketClient::TEngine::DoTerminate() {
  DoCloseSocket();
  if (IdleTimer) IdleTimer->cancel();
  Work.reset();
  Context.stop();
}

void TSuperSocketClient::TEngine::DoConnect(const std::string& AHost, int APort) {
  Reader.Clear();
  Owner.IdleCount.store(0);
  DoCloseSocket();

  // Of the IPv4 addresses the resolver returns, the last one is used; a host that does not resolve
  // leaves no address and the connect fails.
  asio::ip::tcp::resolver resolver(Context);
  asio::error_code ec;
  asio::ip::address_v4 address;
  bool resolved = false;
  auto results = resolver.resolve(asio::ip::tcp::v4(), AHost, std::to_string(APort), ec);
  if (!ec) {
    for (const auto& entry : results) {
      address = entry.endpoint().address().to_v4();
      resolved = true;
    }
  }
  auto socket = std::make_unique<asio::ip::tcp::socket>(Context);
  if (resolved) socket->connect(asio::ip::tcp::endpoint(address, uint16_t(APort)), ec);
  if (!resolved || ec) {
    Fire(Owner.OnError, "OnError", -1, std::string("Connection failed."));
    return;
  }
  socket->set_option(asio::ip::tcp::no_delay(!Owner.FUseNagel.load()), ec);
  {
    std::lock_guard lock(SendLock);
    Socket = std::move(socket);
    SendHandle = Socket->native_handle();
    ++Generation;
  }
  Owner.FConnected.store(true);
  Fire(Owner.OnConnected, "OnConnected");
  StartReceive();
}

void TSuperSocketClient::TEngine::StartReceive() {
  if (!Socket) return;
  TBlock block(MemoryPool);
  void* data = block.Data();
  const uint64_t generation = Generation.load();
  Socket->async_read_some(
      asio::buffer(data, TMemoryPool::kBlockSize),
      [this, block = std::move(block), generation](const asio::error_code& AError, size_t ACount) {
        if (generation != Generation.load()) return;
        if (AError || ACount == 0) {
          if (AError && AError != asio::error::eof)
            Trace(Format("TSuperSocketClient.on_FSimpleThread_Execute - %s", AError.message().c_str()));
          DoDisconnected();
          return;
        }
        // The next read is posted before this one is processed.
        StartReceive();
        DoReceived(block.Data(), int32_t(ACount));
      });
}

void TSuperSocketClient::TEngine::DoReceived(const void* ABlock, int32_t ACount) {
  Owner.IdleCount.store(0);
  const uint64_t generation = Generation.load();
  Reader.Write("TSuperSocketClient", ABlock, ACount);
  while (const auto packet = Reader.Read()) {
    if (packet->Type() != wire::kIdlePacketType) Fire(Owner.OnReceived, "OnReceived", *packet);
    // A handler may have dropped or replaced the connection.
    if (generation != Generation.load()) return;
  }
  // A packet that cannot be framed leaves no way to find the next one: the connection ends.
  if (Reader.IsBroken()) {
    Reader.Clear();
    DoDisconnected();
  }
}

void TSuperSocketClient::TEngine::StartWrite() {
  std::vector<asio::const_buffer> buffers;
  {
    std::lock_guard lock(SendLock);
    for (const auto& packet : InFlight) QueuedBytes -= std::min<size_t>(QueuedBytes, packet.Size());
    InFlight.clear();
    SendDrained.notify_all();
    const uint64_t generation = Generation.load();
    // Whatever has queued up goes out in one gathered write.
    while (!SendQueue.empty() && InFlight.size() < 64) {
      TQueued queued = std::move(SendQueue.front());
      SendQueue.pop_front();
      if (queued.Generation != generation) {
        QueuedBytes -= std::min<size_t>(QueuedBytes, queued.Packet.Size());
        continue;
      }
      buffers.emplace_back(queued.Packet.Bytes() + queued.Offset, queued.Packet.Size() - queued.Offset);
      InFlight.push_back(std::move(queued.Packet));
    }
    if (InFlight.empty() || !Socket) {
      InFlight.clear();
      Writing = false;
      return;
    }
  }
  const uint64_t generation = Generation.load();
  asio::async_write(*Socket, buffers, [this, generation](const asio::error_code& AError, size_t) {
    if (generation == Generation.load() && AError) {
      Trace(Format("TSuperSocketClient.Send - %s", AError.message().c_str()));
      DoDisconnected();
    }
    StartWrite();
  });
}

TSuperSocketClient::TSuperSocketClient(bool AIdleCheck) : FEngine(std::make_unique<TEngine>(*this)) {
  FIOThread = std::make_unique<foundation::TSimpleThread>(
      "TSuperSocketClient.CompletePort",
      [this](foundation::TSimpleThread& AThread) {
        while (!AThread.Terminated() && !FEngine->Context.stopped()) {
          try {
            FEngine->Context.run();
          } catch (const std::exception& e) {
            Trace(Format("TSuperSocketClient.on_FSimpleThread_Execute - %s", e.what()));
          }
        }
        asio::error_code ignored;
        if (FEngine->Socket) FEngine->Socket->close(ignored);
        FEngine->Socket.reset();
        FEngine->Reader.Clear();
      },
      foundation::TSimpleThread::TEvents{}, 1024 * 1024);
  if (AIdleCheck) {
    TEngine* engine = FEngine.get();
    asio::post(engine->Context, [engine] {
      engine->IdleTimer = std::make_unique<asio::steady_timer>(engine->Context);
      engine->StartIdleTimer();
    });
  }
}

TSuperSocketClient::~TSuperSocketClient() {
  Terminate();
  FIOThread.reset();
}

void TSuperSocketClient::SetIdleTiming(int AKeepAliveIntervalMs, int AIdleTimeoutMs) {
  FKeepAliveIntervalMs.store(AKeepAliveIntervalMs > 0 ? AKeepAliveIntervalMs : kKeepAliveIntervalMs);
  FIdleTimeoutMs.store(AIdleTimeoutMs > 0 ? AIdleTimeoutMs : kIdleTimeoutMs);
  // The round under way is cut short, as the new timing may be shorter.
  TEngine* engine = FEngine.get();
  asio::post(engine->Context, [engine] {
    if (engine->IdleTimer) engine->StartIdleTimer();
  });
}

void TSuperSocketClient::TEngine::StartIdleTimer() {
  IdleTimer->expires_after(std::chrono::milliseconds(Owner.FKeepAliveIntervalMs.load()));
  IdleTimer->async_wait([this](const asio::error_code& AError) {
    if (AError) return;
    IdleRound();
    StartIdleTimer();
  });
}

void TSuperSocketClient::TEngine::IdleRound() {
  if (Owner.Connected()) {
    // More rounds than fit into the timeout: between the timeout and one round more of silence.
    const int rounds = std::max(1, Owner.FIdleTimeoutMs.load() / Owner.FKeepAliveIntervalMs.load());
    if (Owner.IdleCount.fetch_add(1) + 1 > rounds) {
      DoDisconnected();
      return;
    }
  }
  Owner.Send(wire::IdlePacket());
}

void TSuperSocketClient::RunAfter(std::chrono::milliseconds ADelay, std::function<void()> ATask) {
  if (FTerminated.load()) return;
  TEngine* engine = FEngine.get();
  asio::post(engine->Context, [this, engine, ADelay, task = std::move(ATask)]() mutable {
    auto timer = std::make_shared<asio::steady_timer>(engine->Context, ADelay);
    timer->async_wait([this, timer, task = std::move(task)](const asio::error_code& AError) {
      if (!AError && !FTerminated.load()) task();
    });
  });
}

void TSuperSocketClient::Connect(const std::string& AHost, int APort) {
  if (FTerminated.load()) return;
  TEngine* engine = FEngine.get();
  asio::post(engine->Context, [this, engine, AHost, APort] {
    FIOThread->SetName(Format("TCompletePort.CompletePort(%d)", APort));
    try {
      engine->DoConnect(AHost, APort);
    } catch (const std::exception& e) {
      Trace(Format("TSuperSocketClient.Connect - %s", e.what()));
    }
  });
}

void TSuperSocketClient::Disconnect() {
  if (FTerminated.load()) return;
  TEngine* engine = FEngine.get();
  asio::post(engine->Context, [engine] { engine->DoCloseSocket(); });
}

bool TSuperSocketClient::Send(wire::TPacket APacket) {
  if (!Connected() || FTerminated.load()) return false;
  const int32_t size = APacket.Size();
  if (size > wire::kMaxPacketSize || size < wire::kPacketHeaderSize) {
    Trace(Format("TSuperSocketClient.Send - PacketSize(%d) outside 3..PACKET_SIZE, not sent", int(size)));
    return false;
  }
  TEngine* engine = FEngine.get();
  std::unique_lock lock(engine->SendLock);
  // A sender that outruns the connection waits a little for the queue to drain instead of piling up
  // copies without bound; the I/O thread itself never waits on its own queue.
  if (engine->QueuedBytes > kSendQueueLimit && !IsIOThread())
    engine->SendDrained.wait_for(lock, std::chrono::milliseconds(kSendQueueWaitMs),
                                 [&] { return engine->QueuedBytes <= kSendQueueLimit; });
  size_t offset = 0;
  // With nothing queued the packet goes to the socket from the calling thread, as an overlapped
  // send would; only what the socket does not take at once is copied and left to the I/O thread.
  if (!engine->Writing && engine->SendHandle >= 0) {
    const ssize_t sent = ::send(engine->SendHandle, APacket.Bytes(), size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == size) return true;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      Trace(Format("TSuperSocketClient.Send - %s", std::strerror(errno)));
      const uint64_t generation = engine->Generation.load();
      asio::post(engine->Context, [engine, generation] {
        if (generation == engine->Generation.load()) engine->DoDisconnected();
      });
      return false;
    }
    offset = sent > 0 ? size_t(sent) : 0;
  }
  engine->SendQueue.push_back({engine->Generation.load(), wire::TPacketBuffer::CopyOf(APacket), offset});
  engine->QueuedBytes += size_t(size);
  if (!engine->Writing) {
    engine->Writing = true;
    asio::post(engine->Context, [engine] { engine->StartWrite(); });
  }
  return true;
}

bool TSuperSocketClient::IsIOThread() const { return pthread_equal(pthread_self(), FIOThread->Handle()); }

void TSuperSocketClient::Terminate() {
  if (FTerminated.exchange(true)) return;
  TEngine* engine = FEngine.get();
  asio::post(engine->Context, [engine] { engine->DoTerminate(); });
}

}  // namespace velotap
