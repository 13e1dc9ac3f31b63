/*
 * Makes a uniquely named folder for one test, under the system temporary folder or a given parent,
 * and keeps its path with a trailing '/'. The destructor deletes the folder and all it holds,
 * ignoring errors.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace foundation {

TTempFolder::TTempFolder(const std::string& AParent) {
  const std::filesystem::path parent = AParent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(AParent);
  std::string pattern = (parent / "orvex-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so the string's writable data is passed, and
  // pattern then holds the real name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  FPath = pattern + "/";
}

TTempFolder::~TTempFolder() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing inside a destructor.
  std::filesystem::remove_all(FPath, error);
}

}  // namespace foundation
