/*
 * Derives a file name from an address, picks the user's download folder and moves a finished file
 * to a name that is not taken. FileNameFromUrl decodes percent escapes only after splitting off
 * the last segment, so an escaped slash cannot form a path; that slash and control bytes then
 * become '_'. MoveToFreeName tries NumberedName's names in turn, from the bare name up.
 */
#include "DownloadTarget.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "foundation/TextUtils.h"

namespace downloader {

namespace {

constexpr size_t kMaxNameBytes = 200;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& AText) {
  std::string result;
  for (size_t i = 0; i < AText.size(); ++i) {
    // A '%' without two hex digits after it is kept as written. Decoding is a single pass, so
    // "%25" gives a '%' that is not decoded again.
    if (AText[i] == '%' && i + 2 < AText.size() && HexValue(AText[i + 1]) >= 0 && HexValue(AText[i + 2]) >= 0) {
      result += static_cast<char>(HexValue(AText[i + 1]) * 16 + HexValue(AText[i + 2]));
      i += 2;
    } else {
      result += AText[i];
    }
  }
  return result;
}

// The position of the extension's dot, or npos; a leading dot starts a hidden name, not an extension.
size_t ExtensionAt(const std::string& AName) {
  const size_t dot = AName.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string::npos : dot;
}

// Cuts AText to at most ABytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& AText, size_t ABytes) {
  if (AText.size() <= ABytes) return AText;
  // Steps back over UTF-8 continuation bytes. 300 bytes of 3-byte characters cut to 200 end at
  // 198, since byte 200 continues a character.
  size_t end = ABytes;
  while (end > 0 && (static_cast<unsigned char>(AText[end]) & 0xC0) == 0x80) --end;
  return AText.substr(0, end);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* user = ::getpwuid(::getuid());
  return user && user->pw_dir ? user->pw_dir : "/";
}

}  // namespace

std::string FileNameFromUrl(const std::string& AURL) {
  std::string path = AURL.substr(0, AURL.find_first_of("?#"));
  const size_t scheme = path.find("://");
  const size_t slash = path.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  path = slash == std::string::npos ? "" : path.substr(slash);
  // With no path after the host, rfind gives npos, npos + 1 is 0 and the name is empty, which
  // later becomes "download".
  std::string name = PercentDecoded(path.substr(path.rfind('/') + 1));
  for (char& c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  }
  name = foundation::Trim(foundation::SanitizeUtf8(name));
  if (name.size() > kMaxNameBytes) {
    const size_t dot = ExtensionAt(name);
    // An extension of up to 20 bytes is kept whole: a 304-byte name ending in ".zip" becomes 196
    // bytes plus ".zip".
    const std::string extension = dot != std::string::npos && name.size() - dot <= 20 ? name.substr(dot) : "";
    name = CutUtf8(name, kMaxNameBytes - extension.size()) + extension;
  }
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::string NumberedName(const std::string& AName, int ANumber) {
  if (ANumber == 0) return AName;
  const size_t dot = ExtensionAt(AName);
  const std::string suffix = " (" + std::to_string(ANumber) + ")";
  return dot == std::string::npos ? AName + suffix : AName.substr(0, dot) + suffix + AName.substr(dot);
}

std::string MoveToFreeName(const std::string& ATempPath, const std::string& AFolder, const std::string& AName) {
  for (int number = 0; number < 10000; ++number) {
    const std::string target = AFolder + NumberedName(AName, number);
    // renameat2 with RENAME_NOREPLACE fails instead of replacing; link() does the same on file
    // systems without it; the last resort checks first and is the only one open to a race.
    if (::renameat2(AT_FDCWD, ATempPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    // EEXIST means the name is taken, and the next number is tried. EINVAL, ENOSYS or ENOTSUP mean
    // the file system lacks the call. Any other error ends the loop.
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) break;
    // link() fails with EEXIST on a taken name; on success the temporary name is removed.
    if (::link(ATempPath.c_str(), target.c_str()) == 0) {
      ::unlink(ATempPath.c_str());
      return target;
    }
    if (errno == EEXIST) continue;
    struct stat existing;
    if (::lstat(target.c_str(), &existing) == 0) continue;
    if (::rename(ATempPath.c_str(), target.c_str()) == 0) return target;
    break;
  }
  // errno is that of the last failed call, such as ENOENT when ATempPath is missing.
  throw std::runtime_error("cannot save the file in " + AFolder + ": " + std::strerror(errno));
}

std::string DownloadFolder() {
  const auto normal = [](const std::string& APath) {
    std::string path = std::filesystem::path(APath).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  const std::string home = normal(HomeFolder());
  std::string folder = foundation::Trim(foundation::RunCommand("xdg-user-dir DOWNLOAD 2>/dev/null", home));
  // An answer is rejected when it is empty, relative, spans lines or, after normalising, is the
  // home folder itself.
  if (folder.empty() || folder[0] != '/' || folder.find('\n') != std::string::npos || normal(folder) == home) {
    folder = home + "/Downloads";
  }
  folder = normal(folder);
  foundation::ForceDirectories(folder);
  return folder + "/";
}

}  // namespace downloader
