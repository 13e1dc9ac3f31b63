#include "LessonFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "MarkupText.h"
#include "foundation/TextUtils.h"

namespace orvex2html {

namespace {

bool IsAsciiOnly(std::string_view AText) {
  for (char c : AText) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string Failure(const char* AWhat, const std::string& AFileName, int AError) {
  return std::string(AWhat) + " " + AFileName + ": " + std::strerror(AError);
}

[[noreturn]] void NotRegular(const char* AWhat, const std::string& AFileName) {
  throw ENotRegularFile(std::string(AWhat) + " " + AFileName + ": not a regular file");
}

// Closes the descriptor unless the caller closed it and checked the result itself.
class TDescriptor {
 public:
  explicit TDescriptor(int AFd) : FFd(AFd) {}
  ~TDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return FFd; }
  int Close() { return ::close(std::exchange(FFd, -1)); }

 private:
  int FFd;
};

}  // namespace

std::string TextToLines(const std::string& ABytes) {
  const std::string_view bytes(ABytes);
  size_t start = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string result;
  result.reserve(bytes.size() + bytes.size() / 16);
  while (start < bytes.size()) {
    const size_t end = FindLineBreak(bytes, start);
    const size_t stop = end == std::string_view::npos ? bytes.size() : end;
    const std::string_view line = bytes.substr(start, stop - start);
    // Most lesson lines are plain ASCII; only the others need the UTF-8 check.
    if (IsAsciiOnly(line)) {
      result.append(line);
    } else {
      result.append(foundation::SanitizeUtf8(std::string(line)));
    }
    result.append("\r\n");
    if (end == std::string_view::npos) break;
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return result;
}

std::string ReadTextFile(const std::string& AFileName, bool AListedRegular) {
  // The type is checked before the open, since opening is what blocks on a pipe or acts on a
  // device; the open does not wait either, and the type is checked again on what was opened, in
  // case the name changed hands.
  struct stat info {};
  if (!AListedRegular) {
    if (::stat(AFileName.c_str(), &info) != 0) throw EFileError(Failure("cannot open", AFileName, errno));
    if (!S_ISREG(info.st_mode)) NotRegular("cannot read", AFileName);
  }
  TDescriptor file(::open(AFileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) throw EFileError(Failure("cannot open", AFileName, errno));
  if (::fstat(file.Get(), &info) != 0) throw EFileError(Failure("cannot read", AFileName, errno));
  if (!S_ISREG(info.st_mode)) NotRegular("cannot read", AFileName);
  // One byte more than the file holds, so that a file read whole needs one more read only to see
  // its end; a file that grows meanwhile is read to its new end.
  std::string bytes(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(file.Get(), bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EFileError(Failure("cannot read", AFileName, errno));
    }
    used += static_cast<size_t>(got);
    // A regular file gives less than asked only at its end: no further read to see it.
    if (used < bytes.size()) break;
  }
  bytes.resize(used);
  return TextToLines(bytes);
}

void WriteTextFile(const std::string& AFileName, const std::string& AText, bool AListedSafe) {
  struct stat info {};
  if (!AListedSafe && ::stat(AFileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) NotRegular("cannot write", AFileName);
  // An existing page is written over in place and then cut to its new length, never truncated to
  // nothing first: emptying a file frees its blocks, which on a file system mounted with online
  // discard waits for the device on every page, so re-running over existing pages cost more than
  // creating them. The file keeps its inode, owner and mode, as with a truncating open.
  TDescriptor file(::open(AFileName.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
  if (file.Get() < 0) throw EFileError(Failure("cannot write", AFileName, errno));
  if (::fstat(file.Get(), &info) != 0) throw EFileError(Failure("cannot write", AFileName, errno));
  if (!S_ISREG(info.st_mode)) NotRegular("cannot write", AFileName);
  for (size_t done = 0; done < AText.size();) {
    const ssize_t wrote = ::write(file.Get(), AText.data() + done, AText.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) throw EFileError(Failure("cannot write", AFileName, wrote < 0 ? errno : EIO));
    done += static_cast<size_t>(wrote);
  }
  if (static_cast<size_t>(info.st_size) > AText.size() &&
      ::ftruncate(file.Get(), static_cast<off_t>(AText.size())) != 0) {
    throw EFileError(Failure("cannot write", AFileName, errno));
  }
  if (file.Close() != 0) throw EFileError(Failure("cannot write", AFileName, errno));
}

}  // namespace orvex2html
