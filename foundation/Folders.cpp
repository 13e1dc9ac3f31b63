/*
 * Finds per-user folders from the XDG variables, with fallbacks under the home folder, and finds
 * the program's own path through /proc/self/exe. It also creates folders and checks paths on disk.
 * Each folder built here passes through WithSlash, so it ends with "/".
 */
#include "Folders.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

std::string WithSlash(std::string APath) {
  // "home" becomes "home/", and an empty path becomes "/".
  if (APath.empty() || APath.back() != '/') APath += '/';
  return APath;
}

std::string HomeFolder() {
  // A non-empty HOME wins, then the password entry of the real user, and /tmp/ comes last.
  if (const char* home = std::getenv("HOME"); home && *home) return WithSlash(home);
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return WithSlash(entry->pw_dir);
  return "/tmp/";
}

std::string EnvFolder(const char* AName, const std::string& AFallback) {
  const char* value = std::getenv(AName);
  // A relative or empty value is ignored, so XDG_DATA_HOME=data falls back to AFallback.
  return value && *value == '/' ? WithSlash(value) : AFallback;
}

}  // namespace

std::string AppFileName() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  // The result is empty when the link cannot be read, and AppFolder then returns "./".
  return error ? std::string() : path.string();
}

std::string AppFolder() {
  const std::string file = AppFileName();
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

std::string TempFolder() { return EnvFolder("TMPDIR", "/tmp/"); }

std::string SpecialFolder(int ACsidl) {
  std::string folder;
  switch (ACsidl) {
    case 26:  // application data
    case 35:  // application data shared by all users
      folder = EnvFolder("XDG_DATA_HOME", HomeFolder() + ".local/share/");
      break;
    case 28:  // local application data
      folder = EnvFolder("XDG_CACHE_HOME", HomeFolder() + ".cache/");
      break;
    case 5:  // documents
      folder = HomeFolder() + "Documents/";
      break;
    default:
      folder = HomeFolder();
  }
  // The folder is created on every call, and the path is returned even when creating it fails.
  ForceDirectories(folder);
  return folder;
}

std::string CommonAppDataFolder() { return SpecialFolder(35); }

std::string StateFolder() { return EnvFolder("XDG_STATE_HOME", HomeFolder() + ".local/state/"); }

std::string RuntimeFolder() { return EnvFolder("XDG_RUNTIME_DIR", TempFolder()); }

bool FileExists(const std::string& AFileName) {
  struct stat info {};
  // stat follows links, so a link to a regular file counts as a file.
  return ::stat(AFileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& APath) {
  struct stat info {};
  return ::stat(APath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ForceDirectories(const std::string& APath) {
  if (APath.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(APath, error);
  // The error from create_directories is ignored; the check that follows decides, so a folder that
  // already exists gives true.
  return DirectoryExists(APath);
}

bool LeavesFolder(const std::string& AName) {
  if (!AName.empty() && (AName[0] == '/' || AName[0] == '\\')) return true;
  if (AName.find("://") != std::string::npos) return true;
  std::string step;
  // The loop runs one past the end so that the last step is checked too: "a/../b" and "a\\.." give
  // true, while "a..b" and "..x" do not.
  for (size_t i = 0; i <= AName.size(); ++i) {
    if (i == AName.size() || AName[i] == '/' || AName[i] == '\\') {
      if (step == "..") return true;
      step.clear();
    } else {
      step += AName[i];
    }
  }
  return false;
}

}  // namespace foundation
