// The loaders against python3's http.server and against files.

#include "orvexcode/core/Loader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "LocalServer.h"
#include "TempFolder.h"
#include "foundation/Folders.h"
#include "foundation/TextFiles.h"

using namespace core;

namespace {

// python3's http.server on a loopback port of its choosing, serving a temporary folder.
class THttpServer {
 public:
  // This forks python3's http.server on port 0, so the system picks a free port, bound to loopback
  // and serving FRoot. The child's stdout and stderr go into the pipe, and -u makes the banner
  // line arrive unbuffered.
  THttpServer() {
    int output[2];
    // If the pipe or the start fails, FBase stays empty, which the test asserts on.
    if (::pipe(output) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(output[1], STDOUT_FILENO);
      ::dup2(output[1], STDERR_FILENO);
      ::execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
               FRoot.Path().c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(output[1]);
    // The pipe is read one byte at a time up to the first newline, which is the server's banner
    // line.
    std::string line;
    char c;
    while (::read(output[0], &c, 1) == 1 && c != '\n') line += c;
    // The read end is kept open until destruction. Closing it would make the server's later log
    // writes hit a pipe with no reader.
    FOutput = output[0];
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    const auto at = line.find(" port ");
    // std::stoi stops at the first non-digit, so " port 40123 (http..." gives 40123.
    if (at != std::string::npos) FBase = "http://127.0.0.1:" + std::to_string(std::stoi(line.substr(at + 6))) + "/";
  }
  // The server is stopped with SIGTERM and then waited for, so no zombie process is left. A failed
  // fork leaves FPid at -1 and is skipped.
  ~THttpServer() {
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FOutput >= 0) ::close(FOutput);
  }
  const std::string& Base() const { return FBase; }
  std::string File(const std::string& AName) const { return FRoot / AName; }

 private:
  // FRoot is declared first, so the folder exists before the constructor's body passes its path to
  // the child.
  foundation::TTempFolder FRoot;
  pid_t FPid = -1;
  int FOutput = -1;
  std::string FBase;
};
}  // namespace

TEST(Loaders, DownloadsFromARealServer) {
  THttpServer server;
  ASSERT_FALSE(server.Base().empty()) << "python3's http.server did not start";
  foundation::SaveTextToUTF8(server.File("lesson.txt"), "print('안녕')\nline two");
  foundation::ForceDirectories(server.File("lib"));
  foundation::SaveTextToUTF8(server.File("lib/main.py"), "x = 1\n");

  EXPECT_EQ(DownloadText(server.Base() + "lesson.txt"), "print('안녕')\nline two");
  EXPECT_EQ(DownloadTextUTF8(server.Base() + "lesson.txt"), "print('안녕')\nline two");
  EXPECT_EQ(LoadText(server.Base() + "lib\\main.py"), "x = 1\n") << "backslashes become slashes";
  EXPECT_EQ(LoadTextUTF8(server.Base() + "lib\\main.py"), "x = 1\n");

  // FAILONERROR turns the 404 into a failure, so the error page is never returned as text.
  EXPECT_EQ(DownloadText(server.Base() + "missing.txt"), "") << "a 404 page is no text of ours";
  EXPECT_THROW(DownloadTextUTF8(server.Base() + "missing.txt"), EDownloadError);
  EXPECT_THROW(LoadTextUTF8(server.Base() + "missing.txt"), EDownloadError);

  // Nothing listens on this port, so the request fails in transport rather than with an HTTP
  // status.
  const std::string refused = "http://127.0.0.1:" + std::to_string(foundation::ClosedPort()) + "/x.txt";
  EXPECT_EQ(DownloadText(refused), "");
  EXPECT_EQ(LoadText(refused), "");
  EXPECT_THROW(DownloadTextUTF8(refused), EDownloadError);
}

TEST(Loaders, FilesAreReadLineByLine) {
  foundation::TTempFolder folder;
  foundation::SaveTextToUTF8(folder / "a.py", "a\nb");
  // Reading a file gives CRLF line ends, with one after the last line as well.
  EXPECT_EQ(LoadText(folder / "a.py"), "a\r\nb\r\n");
  EXPECT_EQ(LoadTextUTF8(folder / "a.py"), "a\r\nb\r\n");
  EXPECT_EQ(LoadText(folder / "missing.py"), "");
  // The loader allows only http and https, so a file: address fails and gives "".
  EXPECT_EQ(DownloadText("file:///etc/passwd"), "") << "only web addresses are downloaded";
}
