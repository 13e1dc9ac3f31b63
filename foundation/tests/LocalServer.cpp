/*
 * Starts a Python test peer as a child process with its standard output piped back, then reads the
 * first line it prints to learn the loopback port it listens on. The destructor uses FPid > 0 and
 * FOutput >= 0 to tell what was created, and it ends and reaps the child. ClosedPort gets a port
 * from the kernel and frees it again.
 */
#include "LocalServer.h"

#include <sys/prctl.h>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace foundation {

TLocalServer::TLocalServer(const std::string& AScript, const std::vector<std::string>& AArguments) {
  std::vector<std::string> words = {"python3", "-u", AScript};
  words.insert(words.end(), AArguments.begin(), AArguments.end());
  std::vector<char*> argv;
  // The pointers point into words, which stays alive until execvp in the child has used them.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int output[2];
  if (::pipe(output) != 0) return;
  FPid = ::fork();
  if (FPid == 0) {
    // Gone with the test however it ends: left running, it would keep the runner waiting on its output.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(output[1], STDOUT_FILENO);
    ::close(output[0]);
    ::close(output[1]);
    ::execvp("python3", argv.data());
    ::_exit(127);
  }
  ::close(output[1]);
  FOutput = output[0];
  if (FPid < 0) return;
  std::string line;
  char c;
  while (::read(FOutput, &c, 1) == 1 && c != '\n') line += c;
  // For example, "PORT 8123" gives stoi("8123") = 8123.
  if (line.rfind("PORT ", 0) == 0) FPort = std::stoi(line.substr(5));
}

TLocalServer::~TLocalServer() {
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  // FOutput is set even when fork failed, so it is closed whenever it exists.
  if (FOutput >= 0) ::close(FOutput);
}

std::string TLocalServer::Base() const { return "http://127.0.0.1:" + std::to_string(FPort); }

int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace foundation
