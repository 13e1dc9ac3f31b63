/*
 * Starts programs with fork and exec. ShellExecuteFile passes executable files with their split
 * parameters, and anything else via xdg-open, to SpawnDetached. RunCommand runs a shell command
 * and collects its output.
 */
#include "Shell.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Folders.h"

namespace foundation {

namespace {

std::vector<char*> Argv(std::vector<std::string>& AArguments) {
  std::vector<char*> argv;
  for (auto& argument : AArguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts the program detached from us (its parent is a short-lived intermediate process, so it
// leaves no zombie) and reports whether exec succeeded through a close-on-exec pipe.
int SpawnDetached(std::vector<std::string> AArguments, const std::string& AFolder) {
  int report[2];
  // Close-on-exec closes the write end when exec succeeds, so the parent reads end-of-file. A
  // failed exec writes errno into the pipe first.
  if (::pipe2(report, O_CLOEXEC) != 0) return 31;
  auto argv = Argv(AArguments);
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return 31;
  }
  if (middle == 0) {
    ::close(report[0]);
    // The intermediate child exits at once, so the grandchild running the program is never waited
    // for here.
    if (::fork() != 0) ::_exit(0);
    ::setsid();
    if (!AFolder.empty() && ::chdir(AFolder.c_str()) != 0) {
      // The folder is advisory, as a shell's working folder is: start from where we are.
    }
    ::execvp(argv[0], argv.data());
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  ::waitpid(middle, nullptr, 0);
  int error = 0;
  // This read returns only once the grandchild has exec'd or exited, since until then it holds the
  // write end open.
  const ssize_t got = ::read(report[0], &error, sizeof error);
  ::close(report[0]);
  // A full errno means exec failed: EACCES maps to 5, ENOENT to 2, anything else to 31. No bytes
  // means success, reported as 42.
  if (got == static_cast<ssize_t>(sizeof error)) return error == EACCES ? 5 : error == ENOENT ? 2 : 31;
  return 42;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& AText) {
  std::vector<std::string> arguments;
  std::string current;
  bool inQuotes = false, have = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '"') {
      // a "b""c" d gives a, b"c and d. A bare "" still yields an empty argument, because it sets
      // have.
      if (inQuotes && i + 1 < AText.size() && AText[i + 1] == '"') {
        current += '"';
        ++i;
      } else {
        inQuotes = !inQuotes;
      }
      have = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (have) arguments.push_back(current);
      current.clear();
      have = false;
    } else {
      current += c;
      have = true;
    }
  }
  if (have) arguments.push_back(current);
  return arguments;
}

int ShellExecuteFile(const std::string& AFile, const std::string& AParameters, const std::string& AFolder) {
  const bool isAddress = AFile.find("://") != std::string::npos;
  struct stat info {};
  // Names containing "://" skip the existence check; any other name stat cannot find gives 2.
  if (!isAddress && ::stat(AFile.c_str(), &info) != 0) return 2;
  if (!isAddress && S_ISREG(info.st_mode) && ::access(AFile.c_str(), X_OK) == 0) {
    std::vector<std::string> arguments{AFile};
    for (auto& parameter : SplitCommandLine(AParameters)) arguments.push_back(std::move(parameter));
    return SpawnDetached(std::move(arguments), AFolder);
  }
  return SpawnDetached({"xdg-open", AFile}, AFolder);
}

std::string RunCommand(const std::string& ACommand, const std::string& AFolder) {
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(output[0]);
    ::close(output[1]);
    return {};
  }
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    if (!AFolder.empty() && ::chdir(AFolder.c_str()) != 0) ::_exit(127);
    ::execl("/bin/sh", "sh", "-c", ACommand.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  std::string result;
  char buffer[4096];
  for (;;) {
    // End-of-file comes only when every holder of the write end has closed it, including children
    // the command leaves running.
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.append(buffer, static_cast<size_t>(got));
  }
  ::close(output[0]);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace foundation
