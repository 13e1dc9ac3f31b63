#pragma once

// What the permission tests share: a device file that only root and the serial group may open,
// and a child process that has become the user "nobody" (outside that group) to try it.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace board::test {

constexpr uid_t kNobody = 65534;

// A device file owned by root and "dialout" (mode 0660) in a folder every user can enter: under
// /tmp itself, because the test's own temporary folder may be closed to other users.
struct TGroupOwnedDevice {
  explicit TGroupOwnedDevice(const std::string& AName)
      : Folder(std::filesystem::path("/tmp") / (AName + "-" + std::to_string(::getpid()))), Device(Folder / "ttyUSB0") {
    std::filesystem::create_directories(Folder);
    ::chmod(Folder.c_str(), 0755);
    std::ofstream(Device) << "";
    const group* dialout = ::getgrnam("dialout");
    GroupName = dialout ? dialout->gr_name : "20";
    Ready = ::chown(Device.c_str(), 0, dialout ? dialout->gr_gid : 20) == 0 && ::chmod(Device.c_str(), 0660) == 0;
  }
  ~TGroupOwnedDevice() {
    std::error_code error;
    std::filesystem::remove_all(Folder, error);
  }

  std::filesystem::path Folder;
  std::filesystem::path Device;
  std::string GroupName;
  bool Ready = false;
};

inline std::string NobodyName() {
  const passwd* nobody = ::getpwuid(kNobody);
  return nobody && nobody->pw_name ? nobody->pw_name : "Unknown";
}

// Runs AWork in a child process that has become "nobody" and returns the text it produced; false
// in AOk when the child could not change user or ended abnormally.
inline std::string RunAsNobody(const std::function<std::string()>& AWork, bool& AOk) {
  AOk = false;
  int answer[2];
  if (::pipe(answer) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    const gid_t nogroup = kNobody;
    if (::setgroups(1, &nogroup) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const std::string text = AWork();
    (void)!::write(answer[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  AOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return text;
}

}  // namespace board::test
