#pragma once

// Where things live on this machine. Every folder returned ends with "/".
// Threading: stateless, any thread.

#include <string>

namespace foundation {

// The folder of the running program's file.
std::string AppFolder();
// The full path of the running program's file.
std::string AppFileName();
// $TMPDIR, else /tmp.
std::string TempFolder();
// The folder for a well-known folder number, created when missing: 26 and 35 (application data,
// per user and shared) map to $XDG_DATA_HOME, 28 (local application data) to $XDG_CACHE_HOME,
// 5 (documents) to ~/Documents, anything else to the home folder.
std::string SpecialFolder(int ACsidl);
// SpecialFolder(35): the application data folder shared by the programs of the kit.
std::string CommonAppDataFolder();
// $XDG_STATE_HOME, else ~/.local/state.
std::string StateFolder();
// $XDG_RUNTIME_DIR, else the temporary folder.
std::string RuntimeFolder();

bool FileExists(const std::string& AFileName);
bool DirectoryExists(const std::string& APath);
// Creates the folder and its parents; false when it cannot.
bool ForceDirectories(const std::string& APath);
// Whether a name that should stay inside the folder it is read from would leave it: an absolute
// path, a ".." step (with "/" or "\\" between steps) or an address, which the loaders download.
bool LeavesFolder(const std::string& AName);

}  // namespace foundation
