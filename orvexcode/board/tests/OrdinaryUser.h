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
#include <unistd.h>

#include "RunAsUser.h"

namespace board::test {

using foundation::test::kNobody;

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

using foundation::test::NobodyName;
using foundation::test::RunAsNobody;

}  // namespace board::test
