#pragma once

// A fresh folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>

namespace foundation {

class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder, ending with "/".
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& AName) const { return FPath + AName; }

 private:
  std::string FPath;
};

}  // namespace foundation
