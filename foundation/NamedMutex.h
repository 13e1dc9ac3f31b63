#pragma once

// A system-wide single-instance lock: an exclusive flock on "<runtime folder>/<name>.lock", held
// until the object is destroyed or the process ends.
// Threading: owned by one thread.

#include <string>

namespace foundation {

class TNamedMutex {
 public:
  explicit TNamedMutex(const std::string& AName);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  // False when another process holds the lock, or when the lock file could not be made.
  bool Acquired() const { return FFd >= 0; }

 private:
  int FFd = -1;
};

}  // namespace foundation
