#pragma once

// Starts and stops the simulated board (boardsim/boardsim) for tests and benchmarks: a real
// MicroPython behind a pseudo-terminal whose path it prints first.
// Threading: one thread owns an instance.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <fcntl.h>
#include <sys/types.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace boardsim {

class TBoardSim {
 public:
  TBoardSim() = default;
  ~TBoardSim() { Stop(); }
  TBoardSim(const TBoardSim&) = delete;
  TBoardSim& operator=(const TBoardSim&) = delete;

  static std::string Folder() { return BOARDSIM_FOLDER; }

  // Why the simulator cannot run here; empty when it can.
  static std::string Unavailable() {
    if (!std::filesystem::exists(Folder() + "boardsim")) return "boardsim/boardsim is missing";
    if (!OnPath("node")) return "node is not installed (scripts/setup.sh installs it)";
    if (!OnPath("python3")) return "python3 is not installed (scripts/setup.sh installs it)";
    if (!std::filesystem::exists(Folder() + "node_modules/@micropython")) {
      return "MicroPython for the simulated board is not installed (run boardsim/setup.sh)";
    }
    return {};
  }

  // Starts a board whose files live in AFlash; false when it did not report its device. AOptions
  // go to the launcher unchanged, for example {"--firmware", "stock"} or {"--no-raw-paste"}.
  bool Start(const std::string& AFlash, const std::string& AModel = "dex", int ABaud = 0,
             const std::vector<std::string>& AOptions = {}) {
    Stop();
    int out[2];
    if (::pipe(out) != 0) return false;
    std::vector<std::string> args = {Folder() + "boardsim", "--flash", AFlash, "--model", AModel};
    if (ABaud > 0) {
      args.push_back("--baud");
      args.push_back(std::to_string(ABaud));
    }
    args.insert(args.end(), AOptions.begin(), AOptions.end());
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    FOut = out[0];
    FPath = ReadLine(std::chrono::seconds(30));
    if (FPath.empty()) Stop();
    return !FPath.empty();
  }

  // Ends the simulator with ASignal and waits for it; its pseudo-terminal goes with it.
  void Stop(int ASignal = SIGTERM) {
    if (FPid > 0) {
      ::kill(FPid, ASignal);
      int status = 0;
      while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    FPid = -1;
    if (FOut >= 0) ::close(FOut);
    FOut = -1;
    FPath.clear();
  }

  const std::string& Path() const { return FPath; }

  // Waits until the board has finished starting and answers at its prompt, then lets the device
  // go. A host that connects afterwards hears no start lines, so nothing it queues is stopped by
  // its own handling of the board's start.
  bool WaitForPrompt(std::chrono::seconds ATimeout = std::chrono::seconds(60)) {
    const int fd = ::open(FPath.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return false;
    termios settings{};
    if (::tcgetattr(fd, &settings) == 0) {
      ::cfmakeraw(&settings);
      ::tcsetattr(fd, TCSANOW, &settings);
    }
    std::string seen;
    bool ready = false;
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    auto nextPoke = std::chrono::steady_clock::now();
    while (!ready && std::chrono::steady_clock::now() < end) {
      // The board reads nothing while it starts, and what arrives before its prompt may be lost.
      if (std::chrono::steady_clock::now() >= nextPoke) {
        if (::write(fd, "\r", 1) != 1) break;
        nextPoke = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      }
      pollfd input{fd, POLLIN, 0};
      if (::poll(&input, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count <= 0) break;
      seen.append(buffer, static_cast<size_t>(count));
      ready = seen.find(">>> ") != std::string::npos;
    }
    ::close(fd);
    return ready;
  }

 private:
  static bool OnPath(const std::string& AProgram) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
      size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      if (::access((folders.substr(start, end - start) + "/" + AProgram).c_str(), X_OK) == 0) return true;
      start = end + 1;
    }
    return false;
  }

  std::string ReadLine(std::chrono::seconds ATimeout) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready{FOut, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char c;
      if (::read(FOut, &c, 1) != 1) return {};
      if (c == '\n') return line;
      line += c;
    }
    return {};
  }

  pid_t FPid = -1;
  int FOut = -1;
  std::string FPath;
};

}  // namespace boardsim
