#include "orvexcode/board/SerialPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "OrdinaryUser.h"

namespace {

TEST(SerialPort, ANameInAnotherLetterCaseFindsTheDevice) {
  const auto folder = std::filesystem::temp_directory_path() / ("serial-case-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "ttyUSB0") << "";
  EXPECT_EQ(board::TSerialPort::ResolveCase((folder / "ttyusb0").string()), (folder / "ttyUSB0").string());
  EXPECT_EQ(board::TSerialPort::ResolveCase((folder / "ttyACM0").string()), (folder / "ttyACM0").string());
  std::filesystem::remove_all(folder);
}

// A child process that has become an ordinary user outside the device's group tries to open it.
TEST(SerialPort, APermissionFailureNamesTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  board::test::TGroupOwnedDevice device("serial-access");
  ASSERT_TRUE(device.Ready);
  bool ok = false;
  const std::string message = board::test::RunAsNobody(
      [&] {
        try {
          board::TSerialPort port;
          port.SetPort(device.Device.string());
          port.Open();
        } catch (const board::ESerialError& error) {
          return std::string(error.what());
        }
        return std::string();
      },
      ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
  EXPECT_NE(message.find("belongs to group \"" + device.GroupName + "\""), std::string::npos) << message;
  EXPECT_NE(message.find("is not in it"), std::string::npos) << message;
}

}  // namespace
