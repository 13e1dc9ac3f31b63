#include "NamedShareMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "TextUtils.h"
#include "Trace.h"

namespace foundation {

namespace {

// Maps the slot; closes the descriptor either way. Null on failure (errno kept).
void* MapSlot(int AFd) {
  void* view = ::mmap(nullptr, TNamedShareMemory::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, AFd, 0);
  const int error = errno;
  ::close(AFd);
  errno = error;
  return view == MAP_FAILED ? nullptr : view;
}

}  // namespace

std::string TNamedShareMemory::ShmName(const std::string& AName) {
  // Slot names may hold any character; a shm name may not hold "/" and should stay short. Keep the
  // safe characters for a readable name and add a hash of the whole name so that names differing
  // only in unsafe characters stay apart.
  std::string safe;
  for (const char c : AName) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (safe.size() < 64) safe += ok ? c : '_';
  }
  uint64_t hash = 1469598103934665603ull;
  for (const char c : AName) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return Format("/orvexit.%s.%016llx", safe.c_str(), static_cast<unsigned long long>(hash));
}

bool TNamedShareMemory::Write(const std::string& AName, const std::string& AMsg) {
  const std::u16string text = Utf8ToUtf16(AMsg);
  if (text.size() > static_cast<size_t>(kMaxLength)) {
    Trace(Format("TNamedShareMemory.Write - %zu characters do not fit into %s", text.size(), AName.c_str()));
    return false;
  }
  const int fd = ::shm_open(ShmName(AName).c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0 || ::ftruncate(fd, kSize) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    Trace(Format("[ERROR] CreateFileMapping = %d", error));
    return false;
  }
  void* view = MapSlot(fd);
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
  const int fd = ::shm_open(ShmName(AName).c_str(), O_RDWR, 0600);
  if (fd < 0) {
    Trace(Format("[ERROR] OpenFileMapping = %d", errno));
    return {};
  }
  void* view = MapSlot(fd);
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

}  // namespace foundation
