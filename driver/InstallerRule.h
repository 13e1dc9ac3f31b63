#pragma once

// Which USB-to-serial driver installer fits this machine, and starting it. The driver program and
// OrvexCode's "InstallDriver" command both go through here, so they always pick the same file.
//
// Layout beside the program: drivers/win7/ holds the installers for systems whose major version is
// below 10, drivers/win10/ those for 10 and later; each holds a 64-bit and a 32-bit installer. The
// folder is "drivers", not "driver", because the driver program itself is the file "driver" in the
// same folder, and a Linux program file has no extension to tell the two apart.
// Threading: stateless, any thread.

#include <string>

namespace driver {

inline constexpr const char* kInstallersFolder = "drivers";
inline constexpr const char* kInstaller64 = "CP210xVCPInstaller_x64.exe";
inline constexpr const char* kInstaller32 = "CP210xVCPInstaller_x86.exe";

// "win7" below major version 10 (so 8.1, version 6.3, takes "win7"), else "win10".
std::string InstallerFolder(int AMajorVersion);
std::string InstallerName(bool AIs64Bit);
// AAppFolder ends with "/": AAppFolder + "drivers/" + folder + "/" + installer.
std::string InstallerPath(const std::string& AAppFolder, int AMajorVersion, bool AIs64Bit);

// The system's major version as the rule reads it. Linux kernels carry the bridge drivers of both
// chip families, as current systems of the "win10" generation do, so a Linux machine counts as 10.
int SystemMajorVersion();

// Starts the installer that fits this machine from AAppFolder's installers folder, with no parameters
// and no working folder, and returns at once without waiting for it. The result is that of
// foundation::ShellExecuteFile (above 32 when the program started).
int StartInstaller(const std::string& AAppFolder);

// On Linux the driver program beside OrvexCode is the board doctor, which OrvexCode's
// "InstallDriver" command opens in place of an installer: started from AAppFolder with no
// parameters, without waiting. The result is that of foundation::ShellExecuteFile.
int StartBoardDoctor(const std::string& AAppFolder);

}  // namespace driver
