#include "IniFile.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Folders.h"
#include "TextFiles.h"
#include "TextUtils.h"
#include "Trace.h"

namespace foundation {

namespace {

struct TIniLines {
  std::vector<std::string> Lines;
  bool Crlf = false;
};

void SplitLines(std::string ABytes, TIniLines& AIni) {
  if (ABytes.compare(0, 3, "\xEF\xBB\xBF") == 0) ABytes.erase(0, 3);
  AIni.Crlf = ABytes.find("\r\n") != std::string::npos;
  size_t start = 0;
  while (start < ABytes.size()) {
    size_t end = ABytes.find('\n', start);
    if (end == std::string::npos) end = ABytes.size();
    std::string line = ABytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    AIni.Lines.push_back(std::move(line));
    start = end + 1;
  }
}

bool LoadLines(const std::string& AFileName, TIniLines& AIni) {
  std::string bytes;
  if (!ReadFileBytes(AFileName, bytes)) return false;
  SplitLines(std::move(bytes), AIni);
  return true;
}

// The section name of a header line, or false when the line is no header.
bool SectionOf(const std::string& ALine, std::string& AName) {
  const std::string line = Trim(ALine);
  if (line.empty() || line.front() != '[') return false;
  const auto close = line.find(']');
  if (close == std::string::npos) return false;
  AName = Trim(line.substr(1, close - 1));
  return true;
}

bool EntryOf(const std::string& ALine, std::string& AKey, std::string& AValue) {
  const std::string line = Trim(ALine);
  if (line.empty() || line.front() == ';') return false;
  const auto equals = line.find('=');
  if (equals == std::string::npos) return false;
  AKey = Trim(line.substr(0, equals));
  AValue = Trim(line.substr(equals + 1));
  return true;
}

std::string Unquoted(const std::string& AValue) {
  if (AValue.size() >= 2 && (AValue.front() == '"' || AValue.front() == '\'') && AValue.back() == AValue.front()) {
    return AValue.substr(1, AValue.size() - 2);
  }
  return AValue;
}

bool FindValue(const std::string& AFileName, const std::string& ASection, const std::string& AKey, std::string& AValue) {
  TIniLines ini;
  if (!LoadLines(AFileName, ini)) return false;
  bool inSection = false;
  for (const auto& line : ini.Lines) {
    std::string name, key, value;
    if (SectionOf(line, name)) {
      if (inSection) return false;  // only the first section of that name counts
      inSection = SameText(name, ASection);
    } else if (inSection && EntryOf(line, key, value) && SameText(key, AKey)) {
      AValue = Unquoted(value);
      return true;
    }
  }
  return false;
}

// Where a write lands: the file itself, or the file a link (or a chain of links) points to, so that
// the link stays a link.
std::string ResolveLinks(const std::string& AFileName) {
  std::string path = AFileName;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::vector<char> target(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return path;
    std::string next(target.data(), static_cast<size_t>(length));
    if (next.front() != '/') {
      const auto slash = path.rfind('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = next;
  }
  return path;
}

// One lock per file within the process; the lock between processes is the file lock below.
std::mutex& PathLock(const std::string& APath) {
  // Never destroyed, so that a write during the program's end still finds them.
  static auto* mapLock = new std::mutex();  // guards locks
  static auto* locks = new std::map<std::string, std::unique_ptr<std::mutex>>();
  std::scoped_lock lock(*mapLock);
  auto& entry = (*locks)[APath];
  if (!entry) entry = std::make_unique<std::mutex>();
  return *entry;
}

bool ReadAll(int AFd, std::string& AData) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(AFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    AData.append(buffer, static_cast<size_t>(got));
  }
}

bool WriteAll(int AFd, const std::string& AData) {
  size_t done = 0;
  while (done < AData.size()) {
    const ssize_t put = ::write(AFd, AData.data() + done, AData.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Opens the file (creating it empty when missing) and holds an exclusive file lock on it. A writer
// replaces the file by renaming a new one over it, so the lock is good only while the name still
// leads to the locked file; otherwise the newer file is locked instead. -1 when the file cannot be
// opened for reading: its contents would be lost, so nothing is written.
int OpenLocked(const std::string& APath, struct stat& AStatus) {
  for (;;) {
    const int fd = ::open(APath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat current {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &AStatus) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    if (::stat(APath.c_str(), &current) == 0 && current.st_dev == AStatus.st_dev && current.st_ino == AStatus.st_ino)
      return fd;
    ::close(fd);
  }
}

// Changes one entry of the file. Writers of one file take turns: threads through a lock per path,
// processes through a file lock. The new text goes to a temporary file of its own in the same
// folder, with the file's mode, and is renamed over the file, so that a reader never sees half a
// file and the file keeps its permissions.
void WriteValue(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                const std::string& AValue, const char* ARoutine) {
  const std::string path = ResolveLinks(AFileName);
  std::scoped_lock inProcess(PathLock(path));
  struct stat status {};
  const int locked = OpenLocked(path, status);
  if (locked < 0) {
    const int error = errno;
    Trace(std::string(ARoutine) + std::strerror(error) + ": " + AFileName);
    return;
  }
  std::string bytes;
  if (!ReadAll(locked, bytes)) {
    const int error = errno;
    Trace(std::string(ARoutine) + std::strerror(error) + ": " + AFileName);
    ::close(locked);
    return;
  }
  TIniLines ini;
  SplitLines(std::move(bytes), ini);
  const std::string entry = AKey + "=" + AValue;

  size_t sectionLine = std::string::npos, insertAt = std::string::npos;
  bool written = false;
  for (size_t i = 0; i < ini.Lines.size() && !written; ++i) {
    std::string name, key, value;
    if (SectionOf(ini.Lines[i], name)) {
      if (sectionLine != std::string::npos) break;  // the first matching section has ended
      if (SameText(name, ASection)) {
        sectionLine = i;
        insertAt = i + 1;
      }
    } else if (sectionLine != std::string::npos) {
      if (EntryOf(ini.Lines[i], key, value) && SameText(key, AKey)) {
        ini.Lines[i] = key + "=" + AValue;
        written = true;
      } else if (!Trim(ini.Lines[i]).empty()) {
        insertAt = i + 1;
      }
    }
  }
  if (!written) {
    if (sectionLine == std::string::npos) {
      if (!ini.Lines.empty() && !Trim(ini.Lines.back()).empty()) ini.Lines.emplace_back();
      ini.Lines.push_back("[" + ASection + "]");
      ini.Lines.push_back(entry);
    } else {
      ini.Lines.insert(ini.Lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }
  }

  const char* lineEnd = ini.Crlf ? "\r\n" : "\n";
  std::string text;
  for (const auto& line : ini.Lines) text += line + lineEnd;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  bool ok = fd >= 0;
  if (ok) {
    ok = ::fchmod(fd, status.st_mode & 07777) == 0 && WriteAll(fd, text);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  }
  if (!ok) {
    const int error = errno;
    if (fd >= 0) ::unlink(temporary.c_str());
    Trace(std::string(ARoutine) + std::strerror(error) + ": " + AFileName);
  }
  ::close(locked);
}

}  // namespace

std::string ReadIniStr(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                       const std::string& ADefault) {
  std::string value;
  return FindValue(AFileName, ASection, AKey, value) ? value : ADefault;
}

int ReadIniInt(const std::string& AFileName, const std::string& ASection, const std::string& AKey, int ADefault) {
  std::string value;
  if (!FindValue(AFileName, ASection, AKey, value)) return ADefault;
  int result = 0;
  const char* first = value.data();
  const char* last = first + value.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, result);
  return first == last || error != std::errc() || end != last ? ADefault : result;
}

void IniSection(const std::string& AFileName, const std::string& ASection, std::vector<std::string>& AList) {
  AList.clear();
  TIniLines ini;
  if (!LoadLines(AFileName, ini)) {
    // A missing file is an empty section, as the profile functions have it; one that exists and
    // cannot be read is worth a line.
    if (FileExists(AFileName)) Trace("Disk.IniSection - cannot read " + AFileName);
    return;
  }
  bool inSection = false;
  for (const auto& line : ini.Lines) {
    std::string name, key, value;
    if (SectionOf(line, name)) {
      if (inSection) return;
      inSection = SameText(name, ASection);
    } else if (inSection) {
      if (EntryOf(line, key, value)) {
        AList.push_back(key + "=" + value);
      } else if (!Trim(line).empty() && Trim(line).front() != ';') {
        AList.push_back(Trim(line));
      }
    }
  }
}

void WriteIniStr(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                 const std::string& AValue) {
  WriteValue(AFileName, ASection, AKey, AValue, "Disk.WriteIniStr - ");
}

void WriteIniInt(const std::string& AFileName, const std::string& ASection, const std::string& AKey, int AValue) {
  WriteValue(AFileName, ASection, AKey, std::to_string(AValue), "Disk.WriteIniInt - ");
}

}  // namespace foundation
