#include "RelayProcess.h"

#include <sys/prctl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace relay {

TRelayProcess::TRelayProcess(std::vector<std::string> AArguments) {
  int out[2];
  if (::pipe(out) != 0) return;
  FPid = ::fork();
  if (FPid == 0) {
    // Gone with the test however it ends: left running, it would keep the runner waiting on its output.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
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
  if (line.rfind("listening ", 0) == 0) FPort = std::stoi(line.substr(10));
}

TRelayProcess::~TRelayProcess() {
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  if (FOut >= 0) ::close(FOut);
}

bool TRelayProcess::Running() { return FPid > 0 && ::waitpid(FPid, nullptr, WNOHANG) == 0; }

}  // namespace relay
