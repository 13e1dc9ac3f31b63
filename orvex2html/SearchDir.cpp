#include "SearchDir.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/Trace.h"

namespace orvex2html {

namespace {

using TOnFile = std::function<bool(const std::string& AFolder, const std::string& AName)>;

// Walks AFolder (ending with "/"); false when it cannot be listed, with AError telling why.
bool Walk(const std::string& AFolder, const TOnFile& AOnFile, std::error_code& AError) {
  namespace fs = std::filesystem;
  struct TEntry {
    std::string Name;
    bool Folder;
  };
  std::vector<TEntry> entries;
  for (fs::directory_iterator it(AFolder, AError), end; !AError && it != end; it.increment(AError)) {
    std::error_code typeError;
    const bool isFolder = it->is_directory(typeError) && !it->is_symlink(typeError);
    entries.push_back({it->path().filename().string(), isFolder});
  }
  if (AError) return false;
  std::sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) { return A.Name < B.Name; });
  for (const TEntry& entry : entries) {
    if (entry.Folder) {
      // A sub-folder the user may not list holds nothing the run could convert; the lessons
      // around it still are.
      const std::string folder = AFolder + entry.Name + "/";
      std::error_code error;
      if (!Walk(folder, AOnFile, error)) foundation::Trace("SearchDir - cannot list " + folder + ": " + error.message());
    } else if (!AOnFile(AFolder, entry.Name)) {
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
