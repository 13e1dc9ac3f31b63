#include "driver/InstallerRule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/SystemInfo.h"

namespace fs = std::filesystem;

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

// A program folder in a temporary folder holding a copy of the driver program and four installers
// that each leave a marker file naming themselves and the number of arguments they got.
class DriverProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    FRoot = fs::temp_directory_path() / ("driver-test-" + std::to_string(::getpid()));
    fs::remove_all(FRoot);
    fs::create_directories(FRoot);
    fs::copy_file(DRIVER_PROGRAM, FRoot / "driver");
  }
  void TearDown() override { fs::remove_all(FRoot); }

  void AddInstallers() {
    for (const char* folder : {"win7", "win10"}) {
      for (const char* name : {driver::kInstaller64, driver::kInstaller32}) {
        const fs::path dir = FRoot / driver::kInstallersFolder / folder;
        fs::create_directories(dir);
        const std::string tag = std::string(folder) + "-" + name;
        std::ofstream(dir / name) << "#!/bin/sh\necho \"" << tag << " $#\" > \"" << (FRoot / "started").string()
                                  << ".tmp\" && mv \"" << (FRoot / "started").string() << ".tmp\" \""
                                  << (FRoot / "started").string() << "\"\n";
        fs::permissions(dir / name, fs::perms::owner_all, fs::perm_options::add);
      }
    }
  }

  int RunDriver() {
    const std::string program = (FRoot / "driver").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string WaitForMarker() {
    for (int i = 0; i < 500 && !fs::exists(FRoot / "started"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream marker(FRoot / "started");
    return std::string(std::istreambuf_iterator<char>(marker), {});
  }

  fs::path FRoot;
};

TEST_F(DriverProgram, StartsTheFittingInstallerWithoutArgumentsAndExitsWithZero) {
  AddInstallers();
  EXPECT_EQ(RunDriver(), 0);
  const std::string expected =
      std::string("win10-") + driver::InstallerName(foundation::Is64BitWindows()) + " 0\n";
  EXPECT_EQ(WaitForMarker(), expected);
}

TEST_F(DriverProgram, ExitsWithZeroWhenTheInstallerIsMissing) {
  EXPECT_EQ(RunDriver(), 0);
  EXPECT_FALSE(fs::exists(FRoot / "started"));
}

}  // namespace
