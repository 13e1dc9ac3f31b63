#include "SearchDir.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace orvex2html {

void SearchDir(const std::string& AFolder,
               const std::function<bool(const std::string& AFolder, const std::string& AName)>& AOnFile) {
  namespace fs = std::filesystem;
  std::string folder = AFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  struct TEntry {
    std::string Name;
    bool Folder;
  };
  std::vector<TEntry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::error_code error;
    const bool isFolder = entry.is_directory(error) && !entry.is_symlink(error);
    entries.push_back({entry.path().filename().string(), isFolder});
  }
  std::sort(entries.begin(), entries.end(), [](const TEntry& A, const TEntry& B) { return A.Name < B.Name; });
  for (const TEntry& entry : entries) {
    if (entry.Folder) {
      SearchDir(folder + entry.Name, AOnFile);
    } else if (!AOnFile(folder, entry.Name)) {
      return;
    }
  }
}

}  // namespace orvex2html
