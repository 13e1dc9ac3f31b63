/*
 * Tests how the board's serial port is found and checked: FindBridgePort gets caption lines
 * directly, while GetPort reads a fake sysfs tree that SetSysfsRoot installs on the shared
 * TOrvexBoard object. InstallDriver is judged by the option it sets. PortAccessProblem is asked
 * about a plain file and, as root, about a group-owned device from a child process running as
 * "nobody". Files and folders carry the process id in their names and are removed at the end.
 */
#include "orvexcode/board/OrvexBoard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakeSysfs.h"
#include "OrdinaryUser.h"
#include "TraceCapture.h"
#include "orvexcode/board/PortAccess.h"
#include "orvexcode/core/Option.h"

using board::TOrvexBoard;
using board::testing::TFakeSysfs;

namespace {

// One row holds the lines a port listing would give and the port FindBridgePort must return, empty
// when none qualifies.
struct TFindCase {
  const char* Description;
  std::vector<std::string> Lines;
  const char* Expected;
};

// The rows pin the search down. A caption that starts with the first-pass bridge name wins
// wherever it is listed; otherwise the first caption naming the second-pass bridge anywhere wins.
// The caption is what follows the first "=", so "Caption=Name=..." does not start with the
// first-pass name and the search falls through to ttyUSB1. A chosen caption without parentheses
// gives an empty result even when a later line has a port.
const TFindCase kFindCases[] = {
    {"no lines", {}, ""},
    {"CP210x wins over a CH340 listed before it",
     {"Caption=USB-SERIAL CH340 (/dev/ttyUSB0)", "Caption=Silicon Labs CP210x USB to UART Bridge (/dev/ttyUSB1)"},
     "/dev/ttyUSB1"},
    {"the first of two CH340 bridges wins",
     {"Caption=Communications Port (/dev/ttyS0)", "Caption=USB-SERIAL CH340 (/dev/ttyUSB3)",
      "Caption=USB-SERIAL CH340 (/dev/ttyUSB1)"},
     "/dev/ttyUSB3"},
    {"CP210x not at the start of the caption is not taken",
     {"Caption=Fake Silicon Labs CP210x (/dev/ttyUSB0)"}, ""},
    {"CP210x not at the start is taken in the second pass when it also names CH340",
     {"Caption=Fake Silicon Labs CP210x CH340 (/dev/ttyUSB0)"}, "/dev/ttyUSB0"},
    {"a matching caption without parentheses ends the search empty",
     {"Caption=Silicon Labs CP210x USB to UART Bridge", "Caption=Silicon Labs CP210x USB to UART Bridge (/dev/ttyUSB1)"},
     ""},
    {"the port keeps its letter case", {"Caption=USB-SERIAL CH340 (COM7)"}, "COM7"},
    {"lines without a caption are skipped, line ends ignored",
     {"", "\r", "Silicon Labs CP210x (/dev/ttyUSB9)", "Caption=Silicon Labs CP210x (/dev/ttyUSB2)\r"},
     "/dev/ttyUSB2"},
    {"the caption is what follows the first equals sign",
     {"Caption=Name=Silicon Labs CP210x (/dev/ttyUSB0)", "Caption=USB-SERIAL CH340 (/dev/ttyUSB1)"},
     "/dev/ttyUSB1"},
};

TEST(OrvexBoard, FindBridgePortFollowsTheMatchingRules) {
  for (const auto& row : kFindCases) {
    SCOPED_TRACE(row.Description);
    EXPECT_EQ(TOrvexBoard::FindBridgePort(row.Lines), row.Expected);
  }
}

// TOrvexBoard::Obj() is one object for the whole program, so TearDown puts its sysfs root back to
// "/sys" even when a test stops midway.
class OrvexBoardPort : public ::testing::Test {
 protected:
  void TearDown() override { TOrvexBoard::Obj().SetSysfsRoot("/sys"); }
};

// ttyUSB0 carries the second-pass ids and ttyUSB1 the first-pass ones, so the later port wins; the
// trace must hold the whole caption list once, one caption per line.
TEST_F(OrvexBoardPort, GetPortFindsTheCP210xBridgeAndTracesThePortList) {
  TFakeSysfs sysfs("orvexboard-getport");
  sysfs.AddUsb("ttyUSB0", "1a86", "7523");
  sysfs.AddUsb("ttyUSB1", "10c4", "ea60");
  foundation::TTraceCapture capture;
  TOrvexBoard::Obj().SetSysfsRoot(sysfs.Root());
  EXPECT_EQ(TOrvexBoard::Obj().GetPort(), "/dev/ttyUSB1");
  const auto traced = capture.Matching("TOrvexBoard.GetPort - serial ports:");
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced[0].find("\nCaption=USB-SERIAL CH340 (/dev/ttyUSB0)\n"
                           "Caption=Silicon Labs CP210x USB to UART Bridge (/dev/ttyUSB1)"),
            std::string::npos);
}

TEST_F(OrvexBoardPort, GetPortIsEmptyWithoutABridgeAndWithAForgedOne) {
  TFakeSysfs sysfs("orvexboard-nobridge");
  sysfs.AddOther("ttyS0", "pnp0/00:01");
  // The unknown ids get the generic caption, and the product text imitating a bridge caption must
  // not yield /dev/sda.
  sysfs.AddUsb("ttyUSB0", "abcd", "0001", "", "Silicon Labs CP210x (/dev/sda)");
  TOrvexBoard::Obj().SetSysfsRoot(sysfs.Root());
  EXPECT_EQ(TOrvexBoard::Obj().GetPort(), "");
  // A root that does not exist gives no ports, hence an empty result.
  TOrvexBoard::Obj().SetSysfsRoot(sysfs.Root() + "/missing");
  EXPECT_EQ(TOrvexBoard::Obj().GetPort(), "");
}

// The board doctor is missing beside the test program, so nothing starts; the flag is set all the
// same.
TEST(OrvexBoardDriver, InstallDriverRecordsTheInstallationEvenWhenNoInstallerRan) {
  const auto data = std::filesystem::temp_directory_path() / ("orvexboard-data-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  // The fresh data folder must not hold the flag yet; otherwise the later check would prove
  // nothing.
  ASSERT_FALSE(core::TOption().IsDriverInstalled());
  TOrvexBoard::Obj().InstallDriver();
  EXPECT_TRUE(core::TOption().IsDriverInstalled());
  ::unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(data);
}

TEST(PortAccess, NoProblemWhenTheDeviceCanBeOpenedOrIsMissing) {
  const auto file = std::filesystem::temp_directory_path() / ("port-access-" + std::to_string(::getpid()));
  std::ofstream(file) << "";
  EXPECT_EQ(board::PortAccessProblem(file.string()), "");
  // A path that does not exist is not reported as a problem either.
  EXPECT_EQ(board::PortAccessProblem(file.string() + "-missing"), "");
  std::filesystem::remove(file);
}

// A child process that has become an ordinary user outside the device's group asks about it.
TEST(PortAccess, NamesTheGroupTheUserIsNotIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  board::test::TGroupOwnedDevice device("port-access");
  // Ready is false when chown or chmod failed, as happens without root rights.
  ASSERT_TRUE(device.Ready);
  bool ok = false;
  const std::string problem = board::test::RunAsNobody([&] { return board::PortAccessProblem(device.Device.string()); }, ok);
  ASSERT_TRUE(ok);
  // GroupName is the "dialout" group's name, or "20" when the system has no such group.
  EXPECT_EQ(problem, device.Device.string() + " belongs to group \"" + device.GroupName + "\" and the user \"" +
                         board::test::NobodyName() + "\" is not in it");
}

}  // namespace
