/*
 * Takes a non-blocking exclusive flock in the constructor and releases it by closing the
 * descriptor.
 */
#include "NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Folders.h"

namespace foundation {

TNamedMutex::TNamedMutex(const std::string& AName) {
  std::string name;
  // Each "/" becomes "_", so "a/b" locks "a_b.lock" inside the folder.
  for (const char c : AName) name += c == '/' ? '_' : c;
  const std::string path = RuntimeFolder() + name + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  FFd = fd;
}

TNamedMutex::~TNamedMutex() {
  if (FFd >= 0) ::close(FFd);
}

}  // namespace foundation
