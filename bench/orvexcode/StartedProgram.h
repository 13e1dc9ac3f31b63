#pragma once

// A program started by a benchmark in a process group of its own, in a fresh home folder (so the
// engine starts without a profile, as on a first start): its output lines are read with a time
// limit, the memory of its whole process tree is read from /proc, and the group is ended with the
// object.
// Threading: one thread owns an instance.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

struct TMemory {
  long PssKiB = 0;  // proportional set size summed over the tree: shared pages counted once
  long RssKiB = 0;  // resident set summed over the tree: shared pages counted in every process
  int Processes = 0;
};

class TStartedProgram {
 public:
  // Starts AArguments[0] with the rest as its arguments and AEnvironment added to ours.
  TStartedProgram(const std::vector<std::string>& AArguments, const std::map<std::string, std::string>& AEnvironment);
  ~TStartedProgram();
  TStartedProgram(const TStartedProgram&) = delete;
  TStartedProgram& operator=(const TStartedProgram&) = delete;

  // The first output line that starts with APrefix; empty when none came within ATimeout.
  std::optional<std::string> WaitForLine(const std::string& APrefix, std::chrono::milliseconds ATimeout);
  // The program and every process below it (the engine's helper processes).
  TMemory Memory() const;
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
  int FOutput = -1;
  std::string FHome;
  std::string FBuffer;
};

// The memory of AProcess and every process below it; with AChildPrefix, only the children whose
// command name starts with it (and what is below them) count.
TMemory TreeMemory(pid_t AProcess, const std::string& AChildPrefix = "");

// The folder of the running benchmark, with a trailing "/": the programs lie beside it.
std::string OwnFolder();
double Median(std::vector<double> AValues);

}  // namespace bench
