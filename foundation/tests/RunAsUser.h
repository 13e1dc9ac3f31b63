#pragma once

// Permission checks must run as an ordinary user: root reads and writes every file. This runs a
// piece of work in a child process that has become the user "nobody", or, for tests that do not run
// as root, in a child process as the user the tests already are.

#include <functional>
#include <string>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/Trace.h"

namespace foundation::test {

constexpr uid_t kNobody = 65534;

inline std::string NobodyName() {
  const passwd* nobody = ::getpwuid(kNobody);
  return nobody && nobody->pw_name ? nobody->pw_name : "Unknown";
}

// Runs AWork in a child process (that has become "nobody" when ABecomeNobody) and returns the text
// it produced; false
// in AOk when the child could not change user or ended abnormally. The child has no trace writer
// (only the forking thread lives on in it), so its trace lines go nowhere.
inline std::string RunInChild(const std::function<std::string()>& AWork, bool& AOk, bool ABecomeNobody) {
  AOk = false;
  // No lock of the trace queue may be held by the writer thread when the child is split off.
  TraceFlush();
  int answer[2];
  if (::pipe(answer) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    const gid_t nogroup = kNobody;
    if (ABecomeNobody && (::setgroups(1, &nogroup) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    const std::string text = AWork();
    (void)!::write(answer[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  AOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return text;
}

inline std::string RunAsNobody(const std::function<std::string()>& AWork, bool& AOk) {
  return RunInChild(AWork, AOk, true);
}

// True when the work of RunAsOrdinaryUser runs as "nobody", so the files it must reach have to be
// given to that user (chown) first.
inline bool RunsAsNobody() { return ::geteuid() == 0; }

// Runs AWork as "nobody" when the tests run as root, else as the current user; both in a child.
inline std::string RunAsOrdinaryUser(const std::function<std::string()>& AWork, bool& AOk) {
  return RunInChild(AWork, AOk, RunsAsNobody());
}

}  // namespace foundation::test
