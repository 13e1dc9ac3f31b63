/*
 * Keeps the driver flag as an ini value in the common application data folder. It reads true only
 * when the value is exactly "installed".
 */
#include "Option.h"

#include "foundation/Folders.h"
#include "foundation/IniFile.h"

namespace core {

std::string TOption::DriverFlagFileName() { return foundation::CommonAppDataFolder() + "OrvexCode/OrvexCode.ini"; }

bool TOption::IsDriverInstalled() const {
  return foundation::ReadIniStr(DriverFlagFileName(), "Etc", "Driver", "") == "installed";
}

void TOption::SetIsDriverInstalled(bool AValue) {
  // The folder is created only when the flag is set to true. Clearing the flag writes an empty
  // value rather than removing the key.
  if (AValue) foundation::ForceDirectories(foundation::CommonAppDataFolder() + "OrvexCode/");
  foundation::WriteIniStr(DriverFlagFileName(), "Etc", "Driver", AValue ? "installed" : "");
}

}  // namespace core
