// Latency from a viewer's pointer packet (109, through the relay program) to the pointer standing
// at that position on the student's X server, polled with XQueryPointer, against the floor of the
// same XTest call made directly in this process. Runs on an Xvfb of its own; the two ways alternate
// in rounds so that both see the same machine load. Prints median and p99 of each and the ratios.
//   velotap_pointer_latency_bench [samples of each, default 500]

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <RemoteTestSupport.h>
#include <Xvfb.h>
#include <velotap/remote/RemoteServer.h>

using namespace std::chrono;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRounds = 5;

// The pointer's position as the server has it.
std::pair<int, int> Pointer(Display* ADisplay) {
  Window root;
  Window child;
  int x = -1;
  int y = -1;
  int winX;
  int winY;
  unsigned mask;
  XQueryPointer(ADisplay, DefaultRootWindow(ADisplay), &root, &child, &x, &y, &winX, &winY, &mask);
  return {x, y};
}

// Microseconds from AMove until the pointer stands at the point; negative after a second.
double Measure(Display* APoller, int AX, int AY, const std::function<void()>& AMove) {
  const auto start = steady_clock::now();
  AMove();
  while (Pointer(APoller) != std::make_pair(AX, AY)) {
    if (steady_clock::now() - start > seconds(1)) return -1;
  }
  return duration<double, std::micro>(steady_clock::now() - start).count();
}

double Percentile(std::vector<double> AValues, double AFraction) {
  std::sort(AValues.begin(), AValues.end());
  const size_t index = std::min(AValues.size() - 1, size_t(AFraction * double(AValues.size())));
  return AValues[index];
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(kRounds, std::atoi(argv[1])) : 500;
  TXvfb xvfb(kWidth, kHeight);
  if (xvfb.Name().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  ::setenv("DISPLAY", xvfb.Name().c_str(), 1);
  // Also keeps the server from resetting between clients.
  Display* poller = XOpenDisplay(nullptr);
  Display* direct = XOpenDisplay(nullptr);
  velotap::TRelayProcess relay;
  if (!poller || !direct || relay.Port() == 0) {
    std::fprintf(stderr, "no X connection or no relay\n");
    return 1;
  }

  velotap::TRemoteServer student;
  std::optional<int32_t> number;
  bool joined = false;
  student.OnConnectionID = [&](velotap::TRemoteServer&, int32_t ANumber) { number = ANumber; };
  student.OnPeerConnected = [&](velotap::TRemoteServer&) { joined = true; };
  student.Connect("127.0.0.1", relay.Port());
  velotap::PumpUntil([&] { return number.has_value(); });
  velotap::TViewer viewer(relay.Port());
  if (!number || !viewer.Join(*number) || !velotap::PumpUntil([&] { return joined; })) {
    std::fprintf(stderr, "the viewer could not join the student\n");
    return 1;
  }

  // Points spread over the screen, each different from the one before.
  int step = 0;
  auto nextPoint = [&] {
    ++step;
    return std::make_pair((step * 397) % kWidth, (step * 211) % kHeight);
  };
  auto viaRelay = [&](int AX, int AY) {
    return Measure(poller, AX, AY, [&] { viewer.Send(wire::rcCursorPos, velotap::MousePayload(0, AX, AY)); });
  };
  auto directly = [&](int AX, int AY) {
    return Measure(poller, AX, AY, [&] {
      XTestFakeMotionEvent(direct, DefaultScreen(direct), AX, AY, CurrentTime);
      XFlush(direct);
    });
  };
  for (int i = 0; i < 50; ++i) {
    auto [x, y] = nextPoint();
    viaRelay(x, y);
    std::tie(x, y) = nextPoint();
    directly(x, y);
  }

  std::vector<double> relayed;
  std::vector<double> floor;
  int lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < samples / kRounds; ++i) {
      const auto [x, y] = nextPoint();
      const double value = viaRelay(x, y);
      value < 0 ? ++lost : (relayed.push_back(value), 0);
    }
    for (int i = 0; i < samples / kRounds; ++i) {
      const auto [x, y] = nextPoint();
      const double value = directly(x, y);
      value < 0 ? ++lost : (floor.push_back(value), 0);
    }
  }
  if (relayed.empty() || floor.empty()) {
    std::fprintf(stderr, "no sample arrived\n");
    return 1;
  }
  const double relayedMedian = Percentile(relayed, 0.5);
  const double relayedP99 = Percentile(relayed, 0.99);
  const double floorMedian = Percentile(floor, 0.5);
  const double floorP99 = Percentile(floor, 0.99);
  std::printf("pointer latency on Xvfb %dx%d, %zu + %zu samples in %d alternating rounds, %d lost\n", kWidth, kHeight,
              relayed.size(), floor.size(), kRounds, lost);
  std::printf("  viewer packet via relay : median %8.1f us   p99 %8.1f us\n", relayedMedian, relayedP99);
  std::printf("  direct XTest (floor)    : median %8.1f us   p99 %8.1f us\n", floorMedian, floorP99);
  std::printf("  ratio                   : median %8.2f x    p99 %8.2f x\n", relayedMedian / floorMedian,
              relayedP99 / floorP99);
  XCloseDisplay(direct);
  XCloseDisplay(poller);
  return 0;
}
