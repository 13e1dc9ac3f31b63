/*
 * Runs the relay program as a child with --port 0 and the caller's arguments, its standard output
 * piped back. It learns the port from the first output line. Stop sends a signal and waits up to
 * five seconds for the exit status. The destructor sends SIGTERM and reaps any child still owned,
 * then closes the pipe.
 */
#include "RelayProcess.h"

#include <sys/prctl.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace relay {

TRelayProcess::TRelayProcess(std::vector<std::string> AArguments, TRelayStart AStart) {
  int out[2];
  if (::pipe(out) != 0) return;
  FPid = ::fork();
  if (FPid == 0) {
    // Gone with the test however it ends: left running, it would keep the runner waiting on its output.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(out[1], 1);
    // Standard error goes to the named file; otherwise it stays the test's own.
    if (!AStart.ErrorFile.empty()) {
      const int error = ::open(AStart.ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(error, 2);
    }
    if (AStart.MaxFiles > 0) {
      // The descriptor cap applies to the child only, before exec.
      const rlimit limit{rlim_t(AStart.MaxFiles), rlim_t(AStart.MaxFiles)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::close(out[0]);
    ::close(out[1]);
    // The caller's arguments come after --port 0, and main reads them in order, so a later --port
    // takes over.
    std::vector<std::string> arguments{RELAY_PROGRAM, "--port", "0"};
    arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(RELAY_PROGRAM, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  pollfd wait{out[0], POLLIN, 0};
  char c;
  while (::poll(&wait, 1, 10000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  FOut = out[0];
  // FPort stays unset unless the line starts with "listening ".
  if (line.rfind("listening ", 0) == 0) FPort = std::stoi(line.substr(10));
}

TRelayProcess::~TRelayProcess() {
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  if (FOut >= 0) ::close(FOut);
}

int TRelayProcess::Stop(int ASignal) {
  if (FPid <= 0) return -1;
  ::kill(FPid, ASignal);
  int status = 0;
  // Up to 100 checks 50 ms apart: about five seconds.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      // A child ended by a signal gives -1, like a timeout.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::usleep(50000);
  }
  return -1;
}

bool TRelayProcess::Running() { return FPid > 0 && ::waitpid(FPid, nullptr, WNOHANG) == 0; }

}  // namespace relay
