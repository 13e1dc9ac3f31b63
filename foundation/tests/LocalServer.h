#pragma once

// A test peer written in Python: runs "python3 -u AScript AArguments..." and reads the loopback
// port it listens on from the first line of its output ("PORT <number>"). The process is ended
// when the object goes.
// Threading: one test thread.

#include <string>
#include <vector>
#include <sys/types.h>

namespace foundation {

class TLocalServer {
 public:
  TLocalServer(const std::string& AScript, const std::vector<std::string>& AArguments = {});
  ~TLocalServer();
  TLocalServer(const TLocalServer&) = delete;
  TLocalServer& operator=(const TLocalServer&) = delete;

  // 0 when the script did not start or did not report its port.
  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>"
  std::string Base() const;

 private:
  pid_t FPid = -1;
  int FOutput = -1;
  int FPort = 0;
};

// A loopback port that nothing listens on: bound, then closed again.
int ClosedPort();

}  // namespace foundation
