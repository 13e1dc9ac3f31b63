/*
 * Explains, for a serial device path, why this process cannot read and write it, which group it
 * would have to join, and which other process holds it open. Both access checks stat the device
 * first and report nothing when it is missing or already readable and writable. Group membership
 * counts the effective group and the supplementary groups. A group id without a readable name
 * falls back to its number.
 */
#include "PortAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/SystemInfo.h"
#include "foundation/Trace.h"

namespace board {

namespace {

std::string GroupName(gid_t AGid) {
  // This buffer holds getgrgid_r's strings; a group whose entry does not fit is named by its
  // number instead.
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(AGid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
    return found->gr_name;
  return std::to_string(AGid);
}

bool ProcessIsInGroup(gid_t AGid) {
  if (::getegid() == AGid) return true;
  // getgroups(0, nullptr) only counts the groups; if the second call fails, got is -1 and the
  // process counts as outside the group.
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, AGid) != groups.begin() + got;
}

}  // namespace

std::string PortAccessProblem(const std::string& ADevicePath) {
  struct stat info {};
  if (::stat(ADevicePath.c_str(), &info) != 0) return {};
  if (::access(ADevicePath.c_str(), R_OK | W_OK) == 0) return {};
  const std::string group = GroupName(info.st_gid);
  // Being in the group yet still denied means the mode bits deny the group, hence the second
  // sentence.
  if (!ProcessIsInGroup(info.st_gid))
    return foundation::Format("%s belongs to group \"%s\" and the user \"%s\" is not in it", ADevicePath.c_str(),
                              group.c_str(), foundation::UserName().c_str());
  return foundation::Format("%s belongs to group \"%s\" but does not let that group read and write it",
                            ADevicePath.c_str(), group.c_str());
}

std::string PortGroupToJoin(const std::string& ADevicePath) {
  struct stat info {};
  if (::stat(ADevicePath.c_str(), &info) != 0 || ::access(ADevicePath.c_str(), R_OK | W_OK) == 0) return {};
  return ProcessIsInGroup(info.st_gid) ? std::string() : GroupName(info.st_gid);
}

std::string PortHolder(const std::string& ADevicePath, const std::string& AProc) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The canonical path is what the descriptor links under /proc resolve to, so an alias or symlink
  // passed in still matches.
  const fs::path device = fs::canonical(ADevicePath, error);
  if (error) return {};
  const std::string self = std::to_string(::getpid());
  for (const auto& process : fs::directory_iterator(AProc, error)) {
    const std::string pid = process.path().filename().string();
    // Only numeric entries are processes, and this process is skipped so that its own open port
    // never names itself.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    std::error_code listing;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", listing)) {
      std::error_code link;
      // A descriptor folder that may not be listed just ends that inner loop; a link that cannot
      // be read gives an empty path, which never equals the device.
      if (fs::read_symlink(fd.path(), link) != device) continue;
      std::ifstream comm(process.path() / "comm");
      std::string name;
      std::getline(comm, name);
      return (name.empty() ? std::string("?") : name) + " (" + pid + ")";
    }
  }
  return {};
}

}  // namespace board
