#pragma once

// Walks a folder tree depth first: every file is handed to the callback, every folder is walked as
// soon as it is met. Entries of a folder come in name order (the file system gives none); links to
// folders are not followed, so a link loop cannot make the walk endless.
// Threading: stateless, any thread.

#include <functional>
#include <string>

namespace orvex2html {

// AOnFile gets the folder (ending with "/"), the file name and whether the folder listing showed a
// regular file (not a link, a pipe or a device); returning false stops the walk of the current folder. When AFolder itself cannot be listed, std::filesystem::filesystem_error is
// raised; a sub-folder that cannot be listed is left out with a trace line.
void SearchDir(const std::string& AFolder,
               const std::function<bool(const std::string& AFolder, const std::string& AName, bool ARegular)>& AOnFile);

}  // namespace orvex2html
