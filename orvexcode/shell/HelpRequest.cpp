/*
 * Leaves a help request's texts as files named after a random identifier and starts the client
 * program with that identifier. Send writes up to three files through WriteWhenNotBlank and
 * WritePrivateFile, then launches FProgram; the identifier is the only thing that joins the files
 * to the client.
 */
#include "HelpRequest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "ProgramArguments.h"
#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

using namespace foundation;

namespace shell {

namespace {

constexpr int kIdLength = 64;

// The files hold a student's question and program in a folder every user can list: they are
// created afresh for this user alone, and a link someone planted under the name is not followed.
void WritePrivateFile(const std::string& AFileName, const std::string& AText) {
  const int fd = ::open(AFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Trace("rp_Help - " + AFileName + ": " + std::strerror(errno));
    return;
  }
  // A write may take fewer bytes than asked, so the loop goes on from where the last call stopped;
  // a call cut short by a signal is retried.
  size_t written = 0;
  while (written < AText.size()) {
    const ssize_t n = ::write(fd, AText.data() + written, AText.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // Any other failure, or a write that took nothing, ends the loop; whatever was written before
    // it stays in the file.
    if (n <= 0) {
      Trace("rp_Help - " + AFileName + ": " + std::strerror(errno));
      break;
    }
    written += static_cast<size_t>(n);
  }
  ::close(fd);
}

void WriteWhenNotBlank(const std::string& AFileName, const std::string& AText) {
  if (!Trim(AText).empty()) WritePrivateFile(AFileName, AText);
}

}  // namespace

THelpSender::THelpSender(std::string AFolder, std::string AProgram)
    : FFolder(std::move(AFolder)), FProgram(std::move(AProgram)) {}

THelpSender::THelpSender() : THelpSender(TempFolder(), AppFolder() + "velotap") {}

std::string THelpSender::Send(const THelpRequest& ARequest) const {
  const std::string id = RandomText(kIdLength);
  const std::string base = FFolder + id;
  // Example: the question "a{div}b" is stored as "a/b".
  WriteWhenNotBlank(base + ".question", ReplaceAll(ARequest.Question, "{div}", "/"));
  WriteWhenNotBlank(base + ".terminal", ARequest.TerminalText);
  WriteWhenNotBlank(base + ".editor", ARequest.EditorText);

  const int result =
      ShellExecuteFile(FProgram, QuoteArguments({"-id=" + id, "-screen_shot=" + ARequest.ScreenShot}), "");
  // A ShellExecuteFile result of 32 or less counts as a failed start; the identifier is returned
  // either way.
  if (result <= 32) Trace(Format("rp_Help - %s could not be started (%d)", FProgram.c_str(), result));
  return id;
}

}  // namespace shell
