#include "SearchDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <vector>

#include "foundation/Trace.h"

namespace orvex2html {

namespace {

using TOnFile = std::function<bool(const std::string& AFolder, const std::string& AName, bool ARegular)>;

// The entries of AFolder with the types its listing gives (a call per entry only where the file
// system gives none); false when it cannot be listed, with AError telling why.
struct TEntry {
  std::string Name;
  bool Folder;
  bool Regular;
};

bool List(const std::string& AFolder, std::vector<TEntry>& AEntries, std::error_code& AError) {
  DIR* folder = ::opendir(AFolder.c_str());
  if (folder == nullptr) {
    AError.assign(errno, std::generic_category());
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    bool isRegular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        isFolder = S_ISDIR(info.st_mode);
        isRegular = S_ISREG(info.st_mode);
      }
    }
    AEntries.push_back({std::string(name), isFolder, isRegular});
    errno = 0;
  }
  const int error = errno;
  ::closedir(folder);
  if (error != 0) {
    AError.assign(error, std::generic_category());
    return false;
  }
  return true;
}

// Walks AFolder (ending with "/"); false when it cannot be listed, with AError telling why.
bool Walk(const std::string& AFolder, const TOnFile& AOnFile, std::error_code& AError) {
  std::vector<TEntry> entries;
  if (!List(AFolder, entries, AError)) return false;
  std::sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) { return A.Name < B.Name; });
  for (const TEntry& entry : entries) {
    if (entry.Folder) {
      // A sub-folder the user may not list holds nothing the run could convert; the lessons
      // around it still are.
      const std::string folder = AFolder + entry.Name + "/";
      std::error_code error;
      if (!Walk(folder, AOnFile, error)) foundation::Trace("SearchDir - cannot list " + folder + ": " + error.message());
    } else if (!AOnFile(AFolder, entry.Name, entry.Regular)) {
      return true;
    }
  }
  return true;
}

}  // namespace

void SearchDir(const std::string& AFolder, const TOnFile& AOnFile) {
  std::string folder = AFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::error_code error;
  if (!Walk(folder, AOnFile, error)) {
    throw std::filesystem::filesystem_error("cannot list " + folder, folder, error);
  }
}

}  // namespace orvex2html
