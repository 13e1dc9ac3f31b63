// Uploads and runs programs of 200 and 20 lines through the simulated board paced at 115200 baud,
// and prints each time against the line's physical limit: the bytes sent to the board at 11520
// bytes a second (the echo travels on the other wire at the same time).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/Dispatcher.h"
#include "foundation/Trace.h"
#include "orvexcode/board/PromptInput.h"
#include "orvexcode/board/Serial.h"
#include "boardsim/support/BoardSim.h"

using board::TSerial;
using namespace std::chrono;

namespace {

constexpr double kBytesPerSecond = 11520.0;
constexpr int kRuns = 5;

std::string Program(int ALines) {
  std::string program = "total = 0\n";
  for (int i = 1; i < ALines - 1; ++i) {
    program += i % 4 == 0 ? "if total > 1000000:\n    total = total - 1000000\n" : "total = total + " + std::to_string(i * 7) + "  # step\n";
    if (i % 4 == 0) ++i;
  }
  program += "print('done', total > 0)\n";
  return program;
}

// Runs the main thread until the terminal shows ANeedle after AFrom, or the time is up.
bool WaitForText(std::string& ATerminal, size_t AFrom, const std::string& ANeedle, milliseconds ATimeout) {
  const auto end = steady_clock::now() + ATimeout;
  while (ATerminal.find(ANeedle, AFrom) == std::string::npos) {
    if (steady_clock::now() > end) return false;
    foundation::TDispatcher::Current()->ProcessFor(1ms);
    ATerminal += TSerial::Obj().GetText();
  }
  return true;
}

int Measure(int ALines, std::string& ATerminal) {
  const std::string program = Program(ALines);
  size_t bytes = std::string(board::kStopChunk).size();
  for (const auto& chunk : board::RunCodeChunks(program)) bytes += chunk.size();
  const double limit = bytes / kBytesPerSecond;
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const size_t from = ATerminal.size();
    const auto start = steady_clock::now();
    TSerial::Obj().RunCode(program, true);
    if (!WaitForText(ATerminal, from, "done True\r\n>>>", 60s)) {
      std::printf("%d lines: the program did not finish; the terminal ends with:\n%s\n", ALines,
                  ATerminal.substr(ATerminal.size() > 600 ? ATerminal.size() - 600 : 0).c_str());
      return 1;
    }
    times.push_back(duration<double>(steady_clock::now() - start).count());
    foundation::TDispatcher::Current()->ProcessFor(200ms);
    ATerminal += TSerial::Obj().GetText();
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("%3d lines, %6zu bytes sent: limit %.3f s, median %.3f s (best %.3f s) over %d runs; ratio %.2f (best %.2f)\n",
              ALines, bytes, limit, median, times.front(), kRuns, median / limit, times.front() / limit);
  return 0;
}

}  // namespace

int main() {
  const std::string unavailable = boardsim::TBoardSim::Unavailable();
  if (!unavailable.empty()) {
    std::printf("the simulated board cannot run: %s\n", unavailable.c_str());
    return 1;
  }
  const auto flash = std::filesystem::temp_directory_path() / ("serial-bench-" + std::to_string(::getpid()));
  boardsim::TBoardSim sim;
  if (!sim.Start(flash.string(), "dex", 115200)) {
    std::printf("the simulated board did not start\n");
    return 1;
  }
  TSerial::Obj().Connect(sim.Path());
  std::string terminal;
  int result = WaitForText(terminal, 0, ">>>", 20s) ? 0 : 1;
  if (result == 0) {
    std::printf("Upload and run through the simulated board at 115200 baud (target ratio <= 1.3)\n");
    result = Measure(200, terminal) + Measure(20, terminal);
  } else {
    std::printf("the simulated board gave no prompt\n");
  }
  TSerial::Obj().Close();
  sim.Stop();
  std::filesystem::remove_all(flash);
  foundation::TraceFlush();
  return result;
}
