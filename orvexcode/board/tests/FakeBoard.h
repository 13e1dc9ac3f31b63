#pragma once

// A pseudo-terminal whose far side the test plays: it reads what the host writes and writes what a
// board would print. The host opens Path(), the terminal's own side.
// Threading: one thread at a time.

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace board::testing {

class TFakeBoard {
 public:
  TFakeBoard() {
    int slave = -1;
    if (::openpty(&FMaster, &slave, nullptr, nullptr, nullptr) != 0) return;
    FPath = ::ttyname(slave);
    termios settings{};
    ::tcgetattr(slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(slave, TCSANOW, &settings);
    ::close(slave);
  }
  ~TFakeBoard() { Hangup(); }
  TFakeBoard(const TFakeBoard&) = delete;
  TFakeBoard& operator=(const TFakeBoard&) = delete;

  const std::string& Path() const { return FPath; }
  void Print(const std::string& ABytes) { ASSERT_EQ(::write(FMaster, ABytes.data(), ABytes.size()), static_cast<ssize_t>(ABytes.size())); }
  // What the host wrote, waiting at most ATimeout for the first byte.
  std::string Read(std::chrono::milliseconds ATimeout) {
    std::string data;
    pollfd ready{FMaster, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(ATimeout.count())) <= 0) return data;
    char buffer[65536];
    const ssize_t count = ::read(FMaster, buffer, sizeof buffer);
    if (count > 0) data.assign(buffer, static_cast<size_t>(count));
    return data;
  }
  // Prints ALine over and over, as fast as the host takes it, for ATime; returns the number of
  // bytes printed.
  size_t Flood(const std::string& ALine, std::chrono::milliseconds ATime) {
    // Without blocking, so that a host that stops reading cannot keep the flood from ending.
    const int flags = ::fcntl(FMaster, F_GETFL);
    ::fcntl(FMaster, F_SETFL, flags | O_NONBLOCK);
    const auto end = std::chrono::steady_clock::now() + ATime;
    size_t printed = 0;
    size_t offset = 0;
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready{FMaster, POLLOUT, 0};
      if (::poll(&ready, 1, 10) <= 0) continue;
      const ssize_t count = ::write(FMaster, ALine.data() + offset, ALine.size() - offset);
      if (count <= 0) continue;
      printed += static_cast<size_t>(count);
      offset = (offset + static_cast<size_t>(count)) % ALine.size();
    }
    ::fcntl(FMaster, F_SETFL, flags);
    return printed;
  }
  void Hangup() {
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
  }

 private:
  int FMaster = -1;
  std::string FPath;
};

}  // namespace board::testing
