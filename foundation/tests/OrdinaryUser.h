#pragma once

// Permission tests need a process that the file modes bind. Root passes every mode check, so when the
// tests run as root the work runs in a child process that has become the user "nobody" (and left
// every group); otherwise it runs in a child as the user the tests already are.
// Threading: call from the test's thread; AWork runs in the child, which only has that thread, so it
// should start programs rather than rely on the parent's worker threads (the trace writer, say).

#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include <functional>
#include <string>

namespace foundation {

constexpr uid_t kNobody = 65534;

// True when the work of RunAsOrdinaryUser will run as "nobody", so the files it must reach have to
// be given to that user (chown) first.
inline bool RunsAsNobody() { return ::geteuid() == 0; }

// Runs AWork in a child process as an ordinary user and returns the text it produced; AOk is false
// when the child could not change user or ended abnormally.
inline std::string RunAsOrdinaryUser(const std::function<std::string()>& AWork, bool& AOk) {
  AOk = false;
  int answer[2];
  if (::pipe(answer) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    if (RunsAsNobody()) {
      const gid_t nogroup = kNobody;
      if (::setgroups(1, &nogroup) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    }
    const std::string text = AWork();
    for (size_t done = 0; done < text.size();) {
      const ssize_t wrote = ::write(answer[1], text.data() + done, text.size() - done);
      if (wrote <= 0) ::_exit(3);
      done += static_cast<size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  AOk = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return text;
}

}  // namespace foundation
