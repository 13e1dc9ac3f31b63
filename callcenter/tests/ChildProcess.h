#pragma once

// A program started for a test with its standard input and output on pipes; output is read line
// by line with a timeout. The process is killed when the object goes.
// Threading: one test thread.

#include <chrono>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace callcenter {

class TChildProcess {
 public:
  explicit TChildProcess(const std::vector<std::string>& AArguments);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  void WriteLine(const std::string& ALine);
  void CloseInput();
  // The next output line, or nothing when the timeout passes or the output ends.
  std::optional<std::string> ReadLine(std::chrono::milliseconds ATimeout = std::chrono::seconds(10));
  // Reads until a line begins with APrefix; every line read is kept in Lines().
  std::optional<std::string> WaitForLine(const std::string& APrefix,
                                         std::chrono::milliseconds ATimeout = std::chrono::seconds(10));
  const std::vector<std::string>& Lines() const { return FLines; }
  void Kill(int ASignal);
  // Waits for the end and returns the exit status (-1 on timeout).
  int Wait(std::chrono::milliseconds ATimeout = std::chrono::seconds(10));

 private:
  pid_t FPid = -1;
  int FInput = -1;
  int FOutput = -1;
  std::string FPending;
  std::vector<std::string> FLines;
};

}  // namespace callcenter
