#pragma once

// Where a download is saved: the user's download folder, a file name taken from the address, and
// a final name that never replaces an existing file.
// Threading: stateless, any thread.

#include <string>

namespace downloader {

// The last path segment of AURL (query and fragment left out), percent escapes decoded, made safe
// as one file name: "/" and control characters become "_", invalid UTF-8 becomes U+FFFD, blanks
// at either end go, a name longer than 200 bytes is shortened before its extension, and an empty
// name, "." or ".." becomes "download".
std::string FileNameFromUrl(const std::string& AURL);

// The name with " (ANumber)" before its extension ("a.zip" -> "a (1).zip"); 0 gives the name.
std::string NumberedName(const std::string& AName, int ANumber);

// Moves the finished file ATempPath into AFolder under AName, or under the first numbered name
// that does not exist yet; an existing file is never replaced, even one created by someone else
// at the same moment. Returns the path used; throws std::runtime_error when the move fails.
std::string MoveToFreeName(const std::string& ATempPath, const std::string& AFolder, const std::string& AName);

// The user's download folder, ending with "/", created when missing: what "xdg-user-dir DOWNLOAD"
// says, else ~/Downloads. xdg-user-dir answers the home folder itself when no download folder is
// configured; that answer also gives ~/Downloads, so that files do not land loose in the home.
std::string DownloadFolder();

}  // namespace downloader
