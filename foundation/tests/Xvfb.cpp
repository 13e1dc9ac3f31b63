#include "Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

TXvfb::TXvfb(int AWidth, int AHeight) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  FPid = ::fork();
  if (FPid == 0) {
    // The server goes with the test, however the test ends, and keeps its chatter out of the test's
    // output: a server left holding that output would keep the test runner waiting for its end.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    ::close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(AWidth) + "x" + std::to_string(AHeight) + "x24";
    // Without -noreset the server resets whenever its last client leaves and refuses connections
    // while it does, so a test that opens and closes displays in turn could find it unreachable.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-br", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // The server writes its display number once it accepts clients.
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  char c;
  while (::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  if (!number.empty()) FName = ":" + number;
}

TXvfb::~TXvfb() {
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
}
