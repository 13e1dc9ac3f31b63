/*
 * Table-driven check of InstallerPath: each row gives a Windows major version and bitness and the
 * installer path expected under the "/app/" root, and SCOPED_TRACE labels a failing row with its
 * description. The rows show the folder turning from win7 to win10 at major version 10, with x64
 * or x86 following bitness alone.
 */
#include "driver/InstallerRule.h"

#include <gtest/gtest.h>

namespace {

struct TRuleCase {
  const char* Description;
  int MajorVersion;
  bool Is64Bit;
  const char* Expected;
};

const TRuleCase kRuleCases[] = {
    {"64-bit 10 takes the 64-bit installer of win10", 10, true, "/app/drivers/win10/CP210xVCPInstaller_x64.exe"},
    {"64-bit 11 still counts as the win10 generation", 11, true, "/app/drivers/win10/CP210xVCPInstaller_x64.exe"},
    {"32-bit 7 (major 6) takes the 32-bit installer of win7", 6, false, "/app/drivers/win7/CP210xVCPInstaller_x86.exe"},
    {"8.1 has major version 6 and so takes win7", 6, true, "/app/drivers/win7/CP210xVCPInstaller_x64.exe"},
    {"32-bit 10 takes the 32-bit installer of win10", 10, false, "/app/drivers/win10/CP210xVCPInstaller_x86.exe"},
    {"version 9 is still below 10", 9, true, "/app/drivers/win7/CP210xVCPInstaller_x64.exe"},
};

TEST(InstallerRule, PicksFolderByMajorVersionAndInstallerByBitness) {
  for (const auto& row : kRuleCases) {
    SCOPED_TRACE(row.Description);
    EXPECT_EQ(driver::InstallerPath("/app/", row.MajorVersion, row.Is64Bit), row.Expected);
  }
}

}  // namespace
