// Throughput of the packet socket client on loopback against a plain Asio client that writes the
// same packets in the same run, for 1 KiB and 16 KiB packets. Prints MB/s of each and their ratio.
//   velotap_packet_throughput_bench [megabytes per run, default 256]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include <velotap/net/SuperSocketClient.h>

using namespace std::chrono;
using velotap::TSuperSocketClient;

namespace {

// Accepts one connection and reads until ATotal bytes have come; returns when they have.
class TSink {
 public:
  TSink() : FAcceptor(FContext, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}
  int Port() const { return FAcceptor.local_endpoint().port(); }
  void Expect(size_t ATotal) {
    FThread = std::thread([this, ATotal] {
      asio::ip::tcp::socket socket(FContext);
      FAcceptor.accept(socket);
      std::vector<char> buffer(1 << 20);
      size_t got = 0;
      asio::error_code ec;
      while (got < ATotal) {
        const size_t n = socket.read_some(asio::buffer(buffer), ec);
        if (ec) break;
        got += n;
      }
      FReceived = got;
    });
  }
  size_t Wait() {
    FThread.join();
    return FReceived;
  }

 private:
  asio::io_context FContext;
  asio::ip::tcp::acceptor FAcceptor;
  std::thread FThread;
  size_t FReceived = 0;
};

double RunClient(wire::TPacket APacket, size_t ACount) {
  TSink sink;
  sink.Expect(ACount * APacket.Size());
  TSuperSocketClient client(false);
  std::atomic<bool> connected{false};
  client.OnConnected = [&](TSuperSocketClient&) { connected = true; };
  client.Connect("127.0.0.1", sink.Port());
  while (!connected) std::this_thread::sleep_for(milliseconds(1));
  const auto start = steady_clock::now();
  for (size_t i = 0; i < ACount; ++i) client.Send(APacket);
  const size_t got = sink.Wait();
  const double seconds = duration<double>(steady_clock::now() - start).count();
  if (got != ACount * APacket.Size()) std::printf("  (client run: only %zu bytes arrived)\n", got);
  return double(got) / seconds / 1e6;
}

double RunPlain(wire::TPacket APacket, size_t ACount) {
  TSink sink;
  sink.Expect(ACount * APacket.Size());
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), uint16_t(sink.Port())));
  // The same setting as the client's default (UseNagel false).
  socket.set_option(asio::ip::tcp::no_delay(true));
  const auto start = steady_clock::now();
  for (size_t i = 0; i < ACount; ++i) asio::write(socket, asio::buffer(APacket.Bytes(), APacket.Size()));
  const size_t got = sink.Wait();
  return double(got) / duration<double>(steady_clock::now() - start).count() / 1e6;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 256;
  std::printf("packet client vs plain Asio client, loopback, %zu MB per run\n", megabytes);
  for (int size : {1024, 16384}) {
    auto packet = wire::TPacketBuffer::Make(7, std::string(size_t(size - 3), 'x'));
    const size_t count = megabytes * 1000000 / size_t(size);
    // The two take turns, so that a busy moment of the machine weighs on both; each one's median of
    // five runs is reported.
    std::vector<double> clients, plains;
    for (int round = 0; round < 5; ++round) {
      plains.push_back(RunPlain(packet->View(), count));
      clients.push_back(RunClient(packet->View(), count));
    }
    const double client = Median(clients), plain = Median(plains);
    std::printf("%6d-byte packets: client %8.1f MB/s, plain %8.1f MB/s, ratio %.2f\n", size, client, plain,
                client / plain);
  }
  return 0;
}
