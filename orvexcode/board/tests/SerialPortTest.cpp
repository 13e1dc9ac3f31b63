#include "orvexcode/board/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "FakeBoard.h"
#include "OrdinaryUser.h"
#include "foundation/Dispatcher.h"

using board::ESerialError;
using board::TSerialPort;
using board::testing::TFakeBoard;
using namespace std::chrono_literals;

namespace {

void Pump(std::chrono::milliseconds ATime) { foundation::TDispatcher::Current()->ProcessFor(ATime); }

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

// Who holds the device first.
enum class THolder {
  OurPort,           // a connection of this program
  LockingProgram,    // a program that locks the device it opens
  ExclusiveProgram,  // a program that asks the terminal to refuse further openings
};

// Who tries to open it next.
enum class TOpener {
  OurPort,                // a connection of this program (the superuser, whom the terminal lets through)
  OurPortAsUser,          // a connection of this program run by an ordinary user
  PlainProgramAsUser,     // an ordinary user's program that simply opens the device
};

struct TExclusiveCase {
  const char* Description;
  THolder Holder;
  TOpener Opener;
  const char* Refusal;  // part of the error the opener sees
};

const TExclusiveCase kExclusiveCases[] = {
    {"a second connection of this program", THolder::OurPort, TOpener::OurPort, "another program holds it open"},
    {"a program holding the device's lock", THolder::LockingProgram, TOpener::OurPort, "another program holds it open"},
    {"a program that asked for the device alone", THolder::ExclusiveProgram, TOpener::OurPortAsUser,
     "another program holds it open"},
    {"a program that only opens the device, against our connection", THolder::OurPort, TOpener::PlainProgramAsUser,
     "Device or resource busy"},
};

// Holds the device as another program would: an open file, locked or marked exclusive.
class TOtherProgram {
 public:
  TOtherProgram(const std::string& APath, THolder AHow) : FFile(::open(APath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (AHow == THolder::LockingProgram) {
      EXPECT_EQ(::flock(FFile, LOCK_EX | LOCK_NB), 0);
    }
    if (AHow == THolder::ExclusiveProgram) {
      EXPECT_EQ(::ioctl(FFile, TIOCEXCL), 0);
    }
  }
  ~TOtherProgram() {
    ::ioctl(FFile, TIOCNXCL);
    ::close(FFile);
  }

 private:
  int FFile;
};

// Empty when the device opened, else why not.
std::string TryOpen(const std::string& APath, TOpener AOpener) {
  const auto openOurs = [&] {
    try {
      TSerialPort port;
      port.SetPort(APath);
      port.Open();
    } catch (const ESerialError& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  if (AOpener == TOpener::OurPort) return openOurs();
  bool ok = false;
  std::string answer;
  if (AOpener == TOpener::OurPortAsUser) {
    answer = board::test::RunAsNobody(openOurs, ok);
  } else {
    answer = board::test::RunAsNobody(
        [&] {
          const int file = ::open(APath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
          if (file < 0) return std::string(std::strerror(errno));
          ::close(file);
          return std::string();
        },
        ok);
  }
  return ok ? answer : "the ordinary user's process failed";
}

class SerialPortExclusiveTest : public ::testing::TestWithParam<TExclusiveCase> {};

TEST_P(SerialPortExclusiveTest, AHeldDeviceIsNotOpenedAgain) {
  const TExclusiveCase& test = GetParam();
  const bool asUser = test.Opener != TOpener::OurPort;
  if (asUser && ::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TFakeBoard board;
  ASSERT_FALSE(board.Path().empty());
  if (asUser) {
    ASSERT_EQ(::chmod(board.Path().c_str(), 0666), 0);
  }
  {
    std::unique_ptr<TSerialPort> ours;
    std::unique_ptr<TOtherProgram> other;
    if (test.Holder == THolder::OurPort) {
      ours = std::make_unique<TSerialPort>();
      ours->SetPort(board.Path());
      ASSERT_NO_THROW(ours->Open());
    } else {
      other = std::make_unique<TOtherProgram>(board.Path(), test.Holder);
    }
    const std::string refusal = TryOpen(board.Path(), test.Opener);
    EXPECT_NE(refusal.find(test.Refusal), std::string::npos) << test.Description << ": " << refusal;
  }
  // Once the holder has let go, the device opens again. (Our connection run by an ordinary user is
  // left out: it starts a thread, which a child of a threaded test must not.)
  if (test.Opener != TOpener::OurPortAsUser) {
    EXPECT_EQ(TryOpen(board.Path(), test.Opener), "") << test.Description;
  }
}

INSTANTIATE_TEST_SUITE_P(Holders, SerialPortExclusiveTest, ::testing::ValuesIn(kExclusiveCases));

TEST(SerialPort, AReopenedPortDeliversItsFirstBytesAtOnce) {
  TFakeBoard board;
  TSerialPort port;
  port.SetPort(board.Path());
  std::string received;
  port.OnReceive = [&](const std::string& ABytes) { received += ABytes; };
  port.Open();
  // Output the main thread has not taken yet when the port closes is dropped with it.
  board.Print("old");
  std::this_thread::sleep_for(100ms);
  port.Close();
  port.Open();
  board.Print("new");
  std::this_thread::sleep_for(100ms);
  const auto end = std::chrono::steady_clock::now() + 1s;
  while (received != "new" && std::chrono::steady_clock::now() < end) Pump(10ms);
  EXPECT_EQ(received, "new");
}

// The board prints faster than the main thread handles it; the main thread still gets back to its
// loop after every bounded piece, and nothing is lost.
TEST(SerialPort, AFloodOfOutputLeavesTheMainThreadItsLoop) {
  TFakeBoard board;
  TSerialPort port;
  port.SetPort(board.Path());
  size_t received = 0;
  size_t largest = 0;
  port.OnReceive = [&](const std::string& ABytes) {
    received += ABytes.size();
    largest = std::max(largest, ABytes.size());
    // What the parser and the terminal make of a piece takes a while: here a millisecond for every
    // 4 KiB.
    std::this_thread::sleep_for(std::chrono::microseconds(ABytes.size() / 4));
  };
  port.Open();
  std::atomic<bool> flooding{true};
  size_t printed = 0;
  std::thread flood([&] {
    printed = board.Flood(std::string(100, 'x') + "\r\n", 1500ms);
    flooding.store(false);
  });
  auto longest = std::chrono::steady_clock::duration::zero();
  while (flooding.load()) {
    const auto start = std::chrono::steady_clock::now();
    foundation::TDispatcher::Current()->ProcessPending();
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    std::this_thread::sleep_for(2ms);
  }
  flood.join();
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (received < printed && std::chrono::steady_clock::now() < end) Pump(10ms);
  EXPECT_LT(longest, 250ms) << printed << " bytes printed";
  EXPECT_LE(largest, TSerialPort::kMaxDelivery);
  EXPECT_GT(printed, TSerialPort::kMaxDelivery * 4);
  EXPECT_EQ(received, printed);
}

}  // namespace
