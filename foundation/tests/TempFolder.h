#pragma once

// A fresh folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>

namespace foundation {

class TTempFolder {
 public:
  // Made in the temporary folder, or inside AParent (a folder ending with "/") when one is given.
  explicit TTempFolder(const std::string& AParent = {});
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
