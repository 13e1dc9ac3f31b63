/*
 * Runs a program with its standard input and output on pipes so that a test can write lines to it
 * and read its lines under a deadline. Partial output waits in FPending until a newline arrives,
 * and each completed line is also kept in FLines. Wait reaps the process; otherwise the destructor
 * kills and reaps it.
 */
#include "ChildProcess.h"

#include <sys/prctl.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace callcenter {

TChildProcess::TChildProcess(const std::vector<std::string>& AArguments) {
  int input[2], output[2];
  // O_CLOEXEC keeps the raw pipe ends out of the executed program; the copies that dup2 makes as
  // descriptors 0 and 1 lack that flag, so only they survive exec.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  FPid = fork();
  if (FPid == 0) {
    // Gone with the test however it ends: left running, it would keep the runner waiting on its output.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(input[0], 0);
    dup2(output[1], 1);
    std::vector<char*> argv;
    for (const auto& a : AArguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so the first argument must be a path to the program.
    execv(argv[0], argv.data());
    // Reached only when exec fails; _exit skips the parent's exit handlers and buffered output
    // copied into the child.
    _exit(127);
  }
  // The parent must drop the child's ends: while it holds the write end of the output pipe, a read
  // never sees end of output.
  close(input[0]);
  close(output[1]);
  FInput = input[1];
  FOutput = output[0];
  // With SIGPIPE ignored, writing to a child that has gone makes write fail, and WriteLine throws,
  // instead of the signal ending the test process.
  signal(SIGPIPE, SIG_IGN);
}

TChildProcess::~TChildProcess() {
  if (FInput >= 0) close(FInput);
  if (FPid > 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  if (FOutput >= 0) close(FOutput);
}

void TChildProcess::WriteLine(const std::string& ALine) {
  const std::string text = ALine + "\n";
  // A short write counts as a failure; after CloseInput, nothing is written and nothing is thrown.
  if (FInput >= 0 && write(FInput, text.data(), text.size()) != ssize_t(text.size()))
    throw std::runtime_error("write to child");
}

void TChildProcess::CloseInput() {
  if (FInput >= 0) close(FInput);
  FInput = -1;
}

// A complete line already buffered is returned at once; otherwise at most 4096 bytes are read per
// poll. For example, a read of "a\nb" returns "a" and leaves "b" pending. A timeout, end of output
// or read error gives nothing and keeps any partial line.
std::optional<std::string> TChildProcess::ReadLine(std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    const auto end = FPending.find('\n');
    if (end != std::string::npos) {
      std::string line = FPending.substr(0, end);
      FPending.erase(0, end + 1);
      FLines.push_back(line);
      return line;
    }
    // Recomputed on each pass so that several partial reads together stay within the one deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd descriptor{FOutput, POLLIN, 0};
    if (poll(&descriptor, 1, int(left.count())) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t n = read(FOutput, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    FPending.append(buffer, size_t(n));
  }
}

std::optional<std::string> TChildProcess::WaitForLine(const std::string& APrefix, std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto line = ReadLine(left);
    if (!line) return std::nullopt;
    // A prefix match at position 0; lines that do not match are dropped from the result but stay
    // in FLines.
    if (line->rfind(APrefix, 0) == 0) return line;
  }
}

void TChildProcess::Kill(int ASignal) {
  if (FPid > 0) kill(FPid, ASignal);
}

// Polls every 10 ms without blocking. A normal exit gives its code, and a signal gives 128 plus
// its number, so SIGKILL gives 137. Once reaped, FPid is -1, so the destructor neither kills nor
// waits, and a later Wait returns -1.
int TChildProcess::Wait(std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (FPid > 0) {
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

}  // namespace callcenter
