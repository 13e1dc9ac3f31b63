// A board that prints without pause into the terminal frame of the main window, through the real
// serial link: a pseudo-terminal whose far side writes 100-byte lines as fast as the link takes
// them. A 1 ms timer on the main thread measures the longest time the thread's loop went without
// turning (its longest stall); the terminal's updates are counted where it takes the board's
// text. Prints, as medians of the rounds, the longest stall, the updates a second and the bytes the
// board got out a second.
// Run: build/app/bench_terminal_stall [rounds] [seconds per round]

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/gui/QtDispatcher.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/terminal/FrTerminal.h"

using namespace std::chrono;

namespace {

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

// The board's side of a pseudo-terminal, printing one line over and over until told to stop.
class TFloodingBoard {
 public:
  TFloodingBoard() {
    int slave = -1;
    if (::openpty(&FMaster, &slave, nullptr, nullptr, nullptr) != 0) return;
    FPath = ::ttyname(slave);
    termios settings{};
    ::tcgetattr(slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(slave, TCSANOW, &settings);
    ::close(slave);
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
  }
  ~TFloodingBoard() {
    Stop();
    if (FMaster >= 0) ::close(FMaster);
  }
  const std::string& Path() const { return FPath; }
  bool Ready() const { return FMaster >= 0; }

  void Start() {
    FThread = std::thread([this] {
      const std::string line = std::string(98, 'z') + "\r\n";
      size_t offset = 0;
      char sink[4096];
      while (!FStop.load()) {
        // What the host writes (the start's empty line) is read and dropped.
        while (::read(FMaster, sink, sizeof sink) > 0) {
        }
        pollfd ready{FMaster, POLLOUT, 0};
        if (::poll(&ready, 1, 10) <= 0) continue;
        const ssize_t count = ::write(FMaster, line.data() + offset, line.size() - offset);
        if (count <= 0) continue;
        FPrinted.fetch_add(static_cast<size_t>(count));
        offset = (offset + static_cast<size_t>(count)) % line.size();
      }
    });
  }
  void Stop() {
    FStop.store(true);
    if (FThread.joinable()) FThread.join();
  }
  size_t Printed() const { return FPrinted.load(); }

 private:
  int FMaster = -1;
  std::string FPath;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<size_t> FPrinted{0};
};

struct TRound {
  double LongestStallMs;
  double UpdatesPerSecond;
  double BytesPerSecond;
};

TRound Flood(double ASeconds) {
  TFloodingBoard board;
  if (!board.Ready()) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    std::exit(1);
  }
  int updates = 0;
  shell::TTerminalLink link;
  link.Connected = [] { return board::TSerial::Obj().Connected(); };
  link.GetText = [&updates] {
    std::string text = board::TSerial::Obj().GetText();
    if (!text.empty()) ++updates;
    return text;
  };
  link.WatchText = [](std::function<void()> ANotice) { board::TSerial::Obj().Events().TextWaiting = std::move(ANotice); };
  link.Write = [](const std::string& AText) { board::TSerial::Obj().Write(AText); };
  link.WriteLn = [](const std::string& AText) { board::TSerial::Obj().WriteLn(AText); };
  link.Stop = [] { board::TSerial::Obj().Stop(); };
  link.Connect = [](const std::string& AText) { board::TSerial::Obj().Connect(AText); };
  link.PortList = [] { return board::TSerial::Obj().PortList(); };
  shell::TfrTerminal frame(nullptr, link);
  frame.resize(1000, 160);
  frame.show();

  board::TSerial::Obj().Connect("/connect " + board.Path());
  if (!board::TSerial::Obj().Connected()) {
    std::fprintf(stderr, "the serial link did not open %s\n", board.Path().c_str());
    std::exit(1);
  }
  // Settles the start before the clock runs.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 10);
  updates = 0;

  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  board.Start();
  const size_t printedBefore = board.Printed();
  clock.start();
  ticker.start();
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ASeconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  ticker.stop();
  const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const size_t printed = board.Printed() - printedBefore;
  board.Stop();
  board::TSerial::Obj().Close();
  return {static_cast<double>(longest) / 1e6, updates / elapsed, static_cast<double>(printed) / elapsed};
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 3.0;
  QApplication app(argc, argv);
  foundation::InstallDispatcherOnQt();

  std::vector<double> stalls, updates, bytes;
  for (int round = 0; round < rounds; ++round) {
    const TRound result = Flood(seconds);
    std::printf("round %d: longest stall %.1f ms, %.1f updates/s, %.0f KB/s from the board\n", round + 1,
                result.LongestStallMs, result.UpdatesPerSecond, result.BytesPerSecond / 1024);
    stalls.push_back(result.LongestStallMs);
    updates.push_back(result.UpdatesPerSecond);
    bytes.push_back(result.BytesPerSecond);
  }
  std::printf("terminal flood (medians of %d rounds of %.1f s): main thread's longest stall %.1f ms, %.1f terminal "
              "updates/s, %.0f KB/s from the board\n",
              rounds, seconds, Median(stalls), Median(updates), Median(bytes) / 1024);
}
