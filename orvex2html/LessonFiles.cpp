#include "LessonFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/stat.h>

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

}  // namespace

std::string TextToLines(const std::string& ABytes) {
  const std::string_view bytes(ABytes);
  size_t start = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string result;
  result.reserve(bytes.size() + bytes.size() / 16);
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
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

std::string ReadTextFile(const std::string& AFileName) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(AFileName.c_str(), "rb"), std::fclose);
  if (!file) throw EFileError(Failure("cannot open", AFileName, errno));
  // Only regular files: a device or a pipe named by a lesson could be read without end.
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0) throw EFileError(Failure("cannot read", AFileName, errno));
  if (!S_ISREG(info.st_mode)) throw EFileError("cannot read " + AFileName + ": not a regular file");
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) throw EFileError(Failure("cannot read", AFileName, errno));
  return TextToLines(bytes);
}

void WriteTextFile(const std::string& AFileName, const std::string& AText) {
  std::FILE* file = std::fopen(AFileName.c_str(), "wb");
  if (!file) throw EFileError(Failure("cannot write", AFileName, errno));
  const bool written = std::fwrite(AText.data(), 1, AText.size(), file) == AText.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) throw EFileError(Failure("cannot write", AFileName, written ? errno : error));
}

}  // namespace orvex2html
