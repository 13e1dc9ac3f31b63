#pragma once

// Sets an environment variable for one scope and puts the old value back afterwards.
// Threading: one test thread, while no other thread reads the environment.

#include <cstdlib>
#include <string>

namespace quire::test {

class TScopedEnvironment {
 public:
  TScopedEnvironment(const char* AName, const std::string& AValue) : FName(AName) {
    if (const char* old = std::getenv(AName)) {
      FOld = old;
      FHadOld = true;
    }
    ::setenv(AName, AValue.c_str(), 1);
  }
  ~TScopedEnvironment() {
    if (FHadOld) ::setenv(FName, FOld.c_str(), 1);
    else ::unsetenv(FName);
  }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

 private:
  const char* FName;
  std::string FOld;
  bool FHadOld = false;
};

}  // namespace quire::test
