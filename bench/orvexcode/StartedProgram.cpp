/*
 * Starts a benchmarked program as a forked child in a process group of its own, with a fresh
 * temporary home and XDG folders. Its standard output comes back through a pipe, and its standard
 * error goes to /dev/null. WaitForLine reads that pipe into FBuffer until a whole line with the
 * asked prefix arrives or the deadline passes. TreeMemory builds the process tree from each /proc
 * entry's parent id and sums Pss and VmRSS over it. The destructor sends SIGTERM to the group,
 * waits up to three seconds, then kills the tree it gathered beforehand, reaps the child and
 * removes the home folder.
 */
#include "StartedProgram.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

std::string CommandName(pid_t APid) {
  std::ifstream file("/proc/" + std::to_string(APid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

// Every process below ARoot, ARoot first; with AChildPrefix only the children of ARoot whose
// command name starts with it, and what is below them.
std::vector<pid_t> ProcessTree(pid_t ARoot, const std::string& AChildPrefix = "") {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      // Entries that are not numbers, such as "self", give 0 from atoi and are skipped.
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      // The command name may hold blanks and parentheses: the fields follow its last ")".
      const size_t close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(text.substr(close + 1));
      char state = 0;
      pid_t parent = 0;
      // After the ")" come the state letter and then the parent id: for example, " S 1234 ..."
      // gives parent 1234.
      fields >> state >> parent;
      children.emplace(parent, pid);
    }
    ::closedir(proc);
  }
  std::vector<pid_t> tree = {ARoot};
  // The tree grows while it is walked, so each added process's children are visited in turn. The
  // prefix filter applies only at index 0, to the root's direct children.
  for (size_t i = 0; i < tree.size(); ++i) {
    const auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) {
      if (i == 0 && !AChildPrefix.empty() && CommandName(it->second).rfind(AChildPrefix, 0) != 0) continue;
      tree.push_back(it->second);
    }
  }
  return tree;
}

long FieldKiB(const std::string& AFile, const std::string& AName) {
  std::ifstream file(AFile);
  std::string line;
  while (std::getline(file, line)) {
    // atol skips the blanks after the name and stops at " kB", so "Pss:   20480 kB" gives 20480. A
    // missing file or field gives 0.
    if (line.rfind(AName, 0) == 0) return std::atol(line.c_str() + AName.size());
  }
  return 0;
}

}  // namespace

TStartedProgram::TStartedProgram(const std::vector<std::string>& AArguments,
                                 const std::map<std::string, std::string>& AEnvironment) {
  // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/orvex-bench-XXXXXX";
  if (const char* made = ::mkdtemp(pattern)) FHome = made;
  int output[2];
  // On failure FPid and FOutput stay -1, so WaitForLine returns nullopt at once and the destructor
  // kills nothing.
  if (FHome.empty() || ::pipe(output) != 0) return;
  FPid = ::fork();
  // In the child, a group of its own lets kill(-FPid) reach the program and its helpers together.
  if (FPid == 0) {
    ::setpgid(0, 0);
    ::dup2(output[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::close(output[0]);
    ::close(output[1]);
    ::setenv("HOME", FHome.c_str(), 1);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
      const std::string folder = FHome + "/" + name;
      std::filesystem::create_directories(folder);
      ::setenv(name, folder.c_str(), 1);
    }
    for (const auto& [name, value] : AEnvironment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The parent sets the group too, so it exists whichever of the two processes runs first.
  if (FPid > 0) ::setpgid(FPid, FPid);
  ::close(output[1]);
  FOutput = output[0];
}

TStartedProgram::~TStartedProgram() {
  if (FPid > 0) {
    // The tree is read before SIGTERM, because once the program dies its helpers are reparented
    // and no longer found below FPid.
    const std::vector<pid_t> tree = ProcessTree(FPid);
    ::kill(-FPid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    while (::waitpid(FPid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Whatever of the tree is left (a helper that left the group) is ended by its id.
    for (const pid_t pid : tree) ::kill(pid, SIGKILL);
    ::waitpid(FPid, &status, 0);
  }
  if (FOutput >= 0) ::close(FOutput);
  std::error_code ignored;
  if (!FHome.empty()) std::filesystem::remove_all(FHome, ignored);
}

std::optional<std::string> TStartedProgram::WaitForLine(const std::string& APrefix, std::chrono::milliseconds ATimeout) {
  const auto end = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    // A partial line waits in FBuffer. Lines without the prefix are dropped, so a later call never
    // sees them.
    for (size_t newline; (newline = FBuffer.find('\n')) != std::string::npos;) {
      std::string line = FBuffer.substr(0, newline);
      FBuffer.erase(0, newline + 1);
      if (line.rfind(APrefix, 0) == 0) return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (FOutput < 0 || left.count() <= 0) return std::nullopt;
    pollfd ready{FOutput, POLLIN, 0};
    // On a timeout or an interrupted poll the loop goes round again, and the deadline check above
    // ends it.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t count = ::read(FOutput, buffer, sizeof buffer);
    // A result of 0 means the program closed its output, so no line can come.
    if (count <= 0) return std::nullopt;
    FBuffer.append(buffer, static_cast<size_t>(count));
  }
}

TMemory TStartedProgram::Memory() const { return FPid > 0 ? TreeMemory(FPid) : TMemory(); }

TMemory TreeMemory(pid_t AProcess, const std::string& AChildPrefix) {
  TMemory memory;
  for (const pid_t pid : ProcessTree(AProcess, AChildPrefix)) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/";
    memory.PssKiB += FieldKiB(folder + "smaps_rollup", "Pss:");
    memory.RssKiB += FieldKiB(folder + "status", "VmRSS:");
    ++memory.Processes;
  }
  return memory;
}

std::string OwnFolder() {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // For example, "/opt/app/bench_start" gives "/opt/app/".
  return self.substr(0, self.rfind('/') + 1);
}

double Median(std::vector<double> AValues) {
  if (AValues.empty()) return 0;
  std::sort(AValues.begin(), AValues.end());
  const size_t middle = AValues.size() / 2;
  // An even count averages the two middle values: {1,3,5,9} gives (3+5)/2 = 4.
  return AValues.size() % 2 ? AValues[middle] : (AValues[middle - 1] + AValues[middle]) / 2;
}

}  // namespace bench
