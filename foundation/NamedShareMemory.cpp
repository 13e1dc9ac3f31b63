#include "NamedShareMemory.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

// Behind the text: who created the slot. A process is its id and its start time (clock ticks after
// boot, /proc/<pid>/stat), so that a later process given the same id is not taken for the creator.
struct TOwner {
  char Magic[4] = {'O', 'X', 'S', 'L'};
  int32_t Pid = 0;
  uint64_t StartTime = 0;
};
constexpr off_t kOwnerAt = TNamedShareMemory::kSize;
constexpr off_t kFullSize = kOwnerAt + sizeof(TOwner);

// The start time of a running process; none when it does not exist.
std::optional<uint64_t> StartTimeOf(pid_t APid) {
  std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name in parentheses may hold blanks; the fields count from after its last ")".
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return std::nullopt;
}

TOwner ThisProcess() {
  TOwner owner;
  owner.Pid = static_cast<int32_t>(::getpid());
  owner.StartTime = StartTimeOf(::getpid()).value_or(0);
  return owner;
}

// The creator recorded in a slot; none for a slot without a record (one being made right now, or
// made by a process that writes none).
std::optional<TOwner> RecordedOwner(int AFd) {
  TOwner owner;
  if (::pread(AFd, &owner, sizeof owner, kOwnerAt) != static_cast<ssize_t>(sizeof owner)) return std::nullopt;
  if (std::memcmp(owner.Magic, TOwner().Magic, sizeof owner.Magic) != 0) return std::nullopt;
  return owner;
}

bool HasEnded(const TOwner& AOwner) {
  const auto startTime = StartTimeOf(AOwner.Pid);
  return !startTime || *startTime != AOwner.StartTime;
}

bool IsStale(int AFd) {
  const auto owner = RecordedOwner(AFd);
  return owner && HasEnded(*owner);
}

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
  std::string prefix;
  if (const char* value = std::getenv("ORVEX_SLOT_PREFIX"); value != nullptr) {
    for (const char* c = value; *c && prefix.size() < 32; ++c) {
      const bool ok = std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-';
      prefix += ok ? *c : '_';
    }
    if (!prefix.empty()) prefix += '.';
  }
  return Format("/orvexit.%u.%s%s.%016llx", static_cast<unsigned>(::geteuid()), prefix.c_str(), safe.c_str(),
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
  // A slot whose creator has ended becomes this process's own: its text is replaced anyway.
  const bool takenOver = fd >= 0 && !created && Mappable(fd, true) && IsStale(fd);
  if (fd >= 0 && (created || takenOver)) own.Names.insert(name);
  lock.unlock();
  if (fd < 0 || !Mappable(fd, true)) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    Trace(Format("[ERROR] CreateFileMapping = %d", error));
    return false;
  }
  // One write both gives a new slot its full size and records its creator, so that a reader never
  // sees a full-sized slot without its record.
  const TOwner self = ThisProcess();
  struct stat status {};
  const bool sized = ::fstat(fd, &status) == 0 && status.st_size >= kFullSize;
  const bool recorded = (created || takenOver) ? ::pwrite(fd, &self, sizeof self, kOwnerAt) == sizeof self
                                             : sized || ::ftruncate(fd, kFullSize) == 0;
  if (!recorded) {
    const int error = errno;
    ::close(fd);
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
  if (IsStale(fd)) {
    ::close(fd);
    ::shm_unlink(ShmName(AName).c_str());
    Trace("TNamedShareMemory.Read - " + AName + " was left by a process that has ended; removed");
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

int TNamedShareMemory::RemoveStaleSlots() {
  const std::string mine = Format("orvexit.%u.", static_cast<unsigned>(::geteuid()));
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(mine, 0) != 0) continue;
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
    if (fd < 0) continue;
    struct stat status {};
    const bool stale = ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && IsStale(fd);
    ::close(fd);
    if (stale && ::shm_unlink(("/" + name).c_str()) == 0) ++removed;
  }
  if (removed > 0) Trace(Format("TNamedShareMemory.RemoveStaleSlots - %d slot(s) of ended processes removed", removed));
  return removed;
}

void TNamedShareMemory::RemoveOwnSlots() {
  auto& own = TOwnSlots::Obj();
  std::scoped_lock lock(own.Lock);
  for (const auto& name : own.Names) ::shm_unlink(name.c_str());
  own.Names.clear();
}

}  // namespace foundation
