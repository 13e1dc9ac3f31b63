// Uploads and runs programs of 20, 200 and 2,000 lines through the simulated board paced at 115200
// baud, three ways side by side: the link typing them at the prompt, the link pasting them through
// raw-paste, and a plain serial client using the board's paste mode (Ctrl-E, the lines, Ctrl-D).
// Each time is given against the line's own limit for the program: its bytes at 11520 bytes a
// second. The last line is the raw-paste ratio of the 200-line program.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "foundation/Dispatcher.h"
#include "foundation/Trace.h"
#include "orvexcode/board/PastedProgram.h"
#include "orvexcode/board/Serial.h"
#include "boardsim/support/BoardSim.h"

using board::TSerial;
using namespace std::chrono;

namespace {

constexpr double kBytesPerSecond = 11520.0;
// The prompt's blank may come in a later piece, which the terminal shows with later text only.
constexpr const char* kDone = "done True\r\n>>>";

struct TSize {
  int Lines;
  int Runs;
};
constexpr TSize kSizes[] = {{20, 5}, {200, 5}, {2000, 3}};

std::string Program(int ALines) {
  std::string program = "total = 0\n";
  for (int i = 1; i < ALines - 1; ++i) {
    program += i % 4 == 0 ? "if total > 1000000:\n    total = total - 1000000\n" : "total = total + " + std::to_string(i * 7) + "  # step\n";
    if (i % 4 == 0) ++i;
  }
  program += "print('done', total > 0)\n";
  return program;
}

// The median of the times of AMeasure over ARuns runs; negative when a run failed.
double Median(int ARuns, const std::function<double()>& AMeasure) {
  std::vector<double> times;
  for (int run = 0; run < ARuns; ++run) {
    const double time = AMeasure();
    if (time < 0) return -1;
    times.push_back(time);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The link, on one connection to the board.
class TLinkClient {
 public:
  // Runs the main thread until the terminal shows ANeedle after AFrom, or the time is up.
  bool WaitForText(size_t AFrom, const std::string& ANeedle, milliseconds ATimeout) {
    const auto end = steady_clock::now() + ATimeout;
    while (FTerminal.find(ANeedle, AFrom) == std::string::npos) {
      if (steady_clock::now() > end) return false;
      foundation::TDispatcher::Current()->ProcessFor(1ms);
      FTerminal += TSerial::Obj().GetText();
    }
    return true;
  }

  bool Connect(const std::string& APath, bool ARawPaste) {
    TSerial::Obj().Connect(APath);
    if (!TSerial::Obj().Connected()) return false;
    if (!ARawPaste) TSerial::Obj().Unit()->DisableRawPaste();
    TSerial::Obj().WriteLn("");
    if (WaitForText(0, ">>>", 20s)) return true;
    std::printf("the simulated board gave no prompt\n");
    return false;
  }

  double Run(const std::string& AProgram) {
    const size_t from = FTerminal.size();
    const auto start = steady_clock::now();
    TSerial::Obj().RunCode(AProgram, true);
    if (!WaitForText(from, kDone, 120s)) {
      std::printf("the program did not finish; the terminal ends with:\n%s\n",
                  FTerminal.substr(FTerminal.size() > 600 ? FTerminal.size() - 600 : 0).c_str());
      return -1;
    }
    const double time = duration<double>(steady_clock::now() - start).count();
    // The board settles before the next run.
    foundation::TDispatcher::Current()->ProcessFor(200ms);
    FTerminal += TSerial::Obj().GetText();
    return time;
  }

 private:
  std::string FTerminal;
};

// A plain serial client of the board's paste mode: Ctrl-E, the program's lines, Ctrl-D.
class TPasteModeClient {
 public:
  ~TPasteModeClient() {
    if (FFile >= 0) ::close(FFile);
  }

  bool Open(const std::string& APath) {
    FFile = ::open(APath.c_str(), O_RDWR | O_NOCTTY);
    if (FFile < 0) return false;
    termios settings{};
    ::tcgetattr(FFile, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B115200);
    ::tcsetattr(FFile, TCSANOW, &settings);
    return Write("\r") && WaitFor(">>> ", 20s);
  }

  double Run(const std::string& AProgram) {
    const auto start = steady_clock::now();
    if (!Write("\x05") || !WaitFor("=== ", 5s)) return -1;
    // Paste mode ends each line with the carriage return the Enter key sends.
    std::string typed = AProgram;
    std::replace(typed.begin(), typed.end(), '\n', '\r');
    if (!Write(typed) || !Write("\x04") || !WaitFor(kDone, 120s)) {
      std::printf("paste mode: the program did not finish; the board printed:\n%s\n",
                  FSeen.substr(FSeen.size() > 600 ? FSeen.size() - 600 : 0).c_str());
      return -1;
    }
    const double time = duration<double>(steady_clock::now() - start).count();
    // The board settles before the next run.
    ::usleep(200000);
    Drain();
    return time;
  }

 private:
  bool Write(const std::string& ABytes) {
    for (size_t sent = 0; sent < ABytes.size();) {
      const ssize_t count = ::write(FFile, ABytes.data() + sent, ABytes.size() - sent);
      if (count <= 0) return false;
      sent += static_cast<size_t>(count);
      Drain();
    }
    return true;
  }
  // Reads what the board has printed so far, so that its echo never fills the device.
  void Drain() {
    pollfd ready{FFile, POLLIN, 0};
    char buffer[4096];
    while (::poll(&ready, 1, 0) > 0) {
      const ssize_t count = ::read(FFile, buffer, sizeof buffer);
      if (count <= 0) return;
      FSeen.append(buffer, static_cast<size_t>(count));
    }
  }
  bool WaitFor(const std::string& ANeedle, milliseconds ATimeout) {
    const auto end = steady_clock::now() + ATimeout;
    while (FSeen.find(ANeedle, FFrom) == std::string::npos) {
      if (steady_clock::now() > end) return false;
      pollfd ready{FFile, POLLIN, 0};
      if (::poll(&ready, 1, 1) <= 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(FFile, buffer, sizeof buffer);
      if (count <= 0) return false;
      FSeen.append(buffer, static_cast<size_t>(count));
    }
    FFrom = FSeen.find(ANeedle, FFrom) + ANeedle.size();
    return true;
  }

  int FFile = -1;
  std::string FSeen;
  size_t FFrom = 0;
};

}  // namespace

int main() {
  const std::string unavailable = boardsim::TBoardSim::Unavailable();
  if (!unavailable.empty()) {
    std::printf("the simulated board cannot run: %s\n", unavailable.c_str());
    return 1;
  }
  const auto flash = std::filesystem::temp_directory_path() / ("serial-bench-" + std::to_string(::getpid()));
  boardsim::TBoardSim sim;
  if (!sim.Start(flash.string(), "dex", 115200) || !sim.WaitForPrompt()) {
    std::printf("the simulated board did not start\n");
    return 1;
  }
  constexpr size_t kCount = std::size(kSizes);
  double prompt[kCount], rawPaste[kCount], pasteMode[kCount];
  int result = 0;
  TLinkClient link;
  if (!link.Connect(sim.Path(), false)) result = 1;
  for (size_t i = 0; i < kCount && result == 0; ++i) {
    const std::string program = Program(kSizes[i].Lines);
    prompt[i] = Median(kSizes[i].Runs, [&] { return link.Run(program); });
    if (prompt[i] < 0) result = 1;
  }
  TSerial::Obj().Close();
  TLinkClient fast;
  if (result == 0 && !fast.Connect(sim.Path(), true)) result = 1;
  for (size_t i = 0; i < kCount && result == 0; ++i) {
    const std::string program = Program(kSizes[i].Lines);
    rawPaste[i] = Median(kSizes[i].Runs, [&] { return fast.Run(program); });
    if (rawPaste[i] < 0) result = 1;
  }
  TSerial::Obj().Close();
  if (result == 0) {
    TPasteModeClient paste;
    if (!paste.Open(sim.Path())) result = 1;
    for (size_t i = 0; i < kCount && result == 0; ++i) {
      const std::string program = Program(kSizes[i].Lines);
      pasteMode[i] = Median(kSizes[i].Runs, [&] { return paste.Run(program); });
      if (pasteMode[i] < 0) result = 1;
    }
  }
  if (result == 0) {
    std::printf("Upload and run through the simulated board at 115200 baud: median seconds, and the ratio to\n"
                "the program's own bytes at 11520 bytes a second (raw-paste target: at most 1.15 for 200 lines,\n"
                "and faster than paste mode at every size); \"pasted\": the bytes raw-paste carries\n");
    std::printf("%6s %7s %8s | %16s | %16s | %16s | %s\n", "lines", "bytes", "limit", "prompt", "raw-paste", "paste mode",
                "pasted");
    for (size_t i = 0; i < kCount; ++i) {
      const size_t bytes = Program(kSizes[i].Lines).size();
      const double limit = bytes / kBytesPerSecond;
      // Raw-paste carries the program as the prompt path leaves it on the board: without comments,
      // with tabs for leading groups of four spaces.
      const size_t pasted = board::PreparedText(Program(kSizes[i].Lines)).size();
      std::printf("%6d %7zu %7.3fs | %6.3fs (%5.2f) | %6.3fs (%5.2f) | %6.3fs (%5.2f) | %zu bytes\n", kSizes[i].Lines, bytes,
                  limit, prompt[i], prompt[i] / limit, rawPaste[i], rawPaste[i] / limit, pasteMode[i], pasteMode[i] / limit,
                  pasted);
    }
    std::printf("200-line ratio: %.3f\n", rawPaste[1] / (Program(200).size() / kBytesPerSecond));
  }
  sim.Stop();
  std::filesystem::remove_all(flash);
  foundation::TraceFlush();
  return result;
}
