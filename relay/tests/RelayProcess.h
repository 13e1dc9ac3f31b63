#pragma once

// The relay program started for a test on a free port (its trace on standard error is left alone
// or written to a file, its standard output read up to the "listening" line); stopped with the
// object.
// Threading: the test's thread.

#include <sys/types.h>

#include <string>
#include <vector>

namespace relay {

struct TRelayStart {
  std::string ErrorFile;  // standard error goes here when not empty
  int MaxFiles = 0;       // the descriptor limit, when not 0
};

class TRelayProcess {
 public:
  // AArguments follow "--port 0".
  explicit TRelayProcess(std::vector<std::string> AArguments = {}, TRelayStart AStart = {});
  ~TRelayProcess();
  TRelayProcess(const TRelayProcess&) = delete;
  TRelayProcess& operator=(const TRelayProcess&) = delete;

  // 0 when the relay did not start.
  int Port() const { return FPort; }
  bool Running();
  // Sends ASignal and waits for the end: the exit status, -1 when it ended otherwise or not in time.
  int Stop(int ASignal);

 private:
  pid_t FPid = -1;
  int FOut = -1;
  int FPort = 0;
};

}  // namespace relay
