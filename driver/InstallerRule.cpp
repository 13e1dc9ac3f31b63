/*
 * Builds an installer path from the app folder, a subfolder picked by major version and a file
 * name picked by bitness, and starts that file or the board doctor through
 * foundation::ShellExecuteFile.
 */
#include "InstallerRule.h"

#include "foundation/Shell.h"
#include "foundation/SystemInfo.h"

namespace driver {

std::string InstallerFolder(int AMajorVersion) { return AMajorVersion < 10 ? "win7" : "win10"; }

std::string InstallerName(bool AIs64Bit) { return AIs64Bit ? kInstaller64 : kInstaller32; }

std::string InstallerPath(const std::string& AAppFolder, int AMajorVersion, bool AIs64Bit) {
  // For example ("/app/", 6, false) gives "/app/drivers/win7/" followed by the 32-bit installer
  // name.
  return AAppFolder + kInstallersFolder + "/" + InstallerFolder(AMajorVersion) + "/" + InstallerName(AIs64Bit);
}

int SystemMajorVersion() { return 10; }

int StartInstaller(const std::string& AAppFolder) {
  return foundation::ShellExecuteFile(
      InstallerPath(AAppFolder, SystemMajorVersion(), foundation::Is64BitWindows()), "", "");
}

int StartBoardDoctor(const std::string& AAppFolder) { return foundation::ShellExecuteFile(AAppFolder + "driver", "", ""); }

}  // namespace driver
