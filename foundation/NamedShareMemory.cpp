#include "NamedShareMemory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TextUtils.h"
#include "Trace.h"

namespace foundation {

namespace {

// The slots this process created, removed when it ends. Never destroyed, so that a slot written
// while other static objects are being destroyed still finds the list.
struct TOwnSlots {
  std::mutex Lock;  // guards Names
  std::set<std::string> Names;

  static TOwnSlots& Obj() {
    static TOwnSlots* slots = [] {
      auto* created = new TOwnSlots();
      std::atexit([] { TNamedShareMemory::RemoveOwnSlots(); });
      return created;
    }();
    return *slots;
  }
};

// A slot can be mapped only when it is the user's own and holds the whole 32768 bytes: touching a
// page beyond the end of a smaller object kills the process.
bool Mappable(int AFd, bool AAllowShort) {
  struct stat status {};
  if (::fstat(AFd, &status) != 0) return false;
  if (status.st_uid != ::geteuid()) {
    errno = EACCES;
    return false;
  }
  if (!AAllowShort && status.st_size < TNamedShareMemory::kSize) {
    errno = EINVAL;
    return false;
  }
  return true;
}

// Maps the slot; closes the descriptor either way. Null on failure (errno kept).
void* MapSlot(int AFd, int AProtection) {
  void* view = ::mmap(nullptr, TNamedShareMemory::kSize, AProtection, MAP_SHARED, AFd, 0);
  const int error = errno;
  ::close(AFd);
  errno = error;
  return view == MAP_FAILED ? nullptr : view;
}

}  // namespace

std::string TNamedShareMemory::ShmName(const std::string& AName) {
  // Slot names may hold any character; a shm name may not hold "/" and should stay short. Keep the
  // safe characters for a readable name and add a hash of the whole name so that names differing
  // only in unsafe characters stay apart. The user id keeps users' slots apart on a shared machine.
  std::string safe;
  for (const char c : AName) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (safe.size() < 64) safe += ok ? c : '_';
  }
  uint64_t hash = 1469598103934665603ull;
  for (const char c : AName) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return Format("/orvexit.%u.%s.%016llx", static_cast<unsigned>(::geteuid()), safe.c_str(),
                static_cast<unsigned long long>(hash));
}

bool TNamedShareMemory::Write(const std::string& AName, const std::string& AMsg) {
  const std::u16string text = Utf8ToUtf16(AMsg);
  if (text.size() > static_cast<size_t>(kMaxLength)) {
    Trace(Format("TNamedShareMemory.Write - %zu characters do not fit into %s", text.size(), AName.c_str()));
    return false;
  }
  const std::string name = ShmName(AName);
  auto& own = TOwnSlots::Obj();
  // Creating and recording happen under the list's lock, so that a slot is never created without
  // being listed for removal.
  std::unique_lock lock(own.Lock);
  bool created = true;
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::shm_open(name.c_str(), O_RDWR, 0600);
  }
  if (fd >= 0 && created) own.Names.insert(name);
  lock.unlock();
  if (fd < 0 || !Mappable(fd, true) || ::ftruncate(fd, kSize) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    Trace(Format("[ERROR] CreateFileMapping = %d", error));
    return false;
  }
  void* view = MapSlot(fd, PROT_READ | PROT_WRITE);
  if (!view) {
    Trace(Format("[ERROR] MapViewOfFile = %d", errno));
    return false;
  }
  std::memset(view, 0, kSize);
  std::memcpy(view, text.data(), text.size() * sizeof(char16_t));
  ::munmap(view, kSize);
  return true;
}

std::string TNamedShareMemory::Read(const std::string& AName) {
  const int fd = ::shm_open(ShmName(AName).c_str(), O_RDONLY, 0);
  if (fd < 0) {
    Trace(Format("[ERROR] OpenFileMapping = %d", errno));
    return {};
  }
  if (!Mappable(fd, false)) {
    const int error = errno;
    ::close(fd);
    Trace(Format("[ERROR] MapViewOfFile = %d", error));
    return {};
  }
  void* view = MapSlot(fd, PROT_READ);
  if (!view) {
    Trace(Format("[ERROR] MapViewOfFile = %d", errno));
    return {};
  }
  const auto* characters = static_cast<const char16_t*>(view);
  size_t length = 0;
  while (length < static_cast<size_t>(kSize / 2) && characters[length] != 0) ++length;
  std::string text = Utf16ToUtf8(std::u16string(characters, length));
  ::munmap(view, kSize);
  return text;
}

void TNamedShareMemory::RemoveOwnSlots() {
  auto& own = TOwnSlots::Obj();
  std::scoped_lock lock(own.Lock);
  for (const auto& name : own.Names) ::shm_unlink(name.c_str());
  own.Names.clear();
}

}  // namespace foundation
