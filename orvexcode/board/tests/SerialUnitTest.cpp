#include "orvexcode/board/SerialUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "BusRecorder.h"
#include "FakeBoard.h"
#include "TraceCapture.h"
#include "foundation/Dispatcher.h"
#include "foundation/TextUtils.h"
#include "orvexcode/board/Serial.h"

using board::TSerialUnit;
using board::testing::TBusRecorder;
using board::testing::TFakeBoard;
using namespace std::chrono_literals;

namespace {

class SerialUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FBoard.Path().empty());
    FUnit.SetPort(FBoard.Path());
    FUnit.Open();
    Pump(50ms);
  }
  void Pump(std::chrono::milliseconds ATime) { foundation::TDispatcher::Current()->ProcessFor(ATime); }
  // Runs the main thread until APredicate holds or the time is up.
  template <typename T>
  bool WaitFor(T APredicate, std::chrono::milliseconds ATimeout = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    while (!APredicate()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(10ms);
    }
    return true;
  }

  TBusRecorder FBus;
  TFakeBoard FBoard;
  TSerialUnit FUnit;
};

TEST_F(SerialUnitTest, OpeningAnnouncesThePort) {
  EXPECT_TRUE(FUnit.Connected());
  EXPECT_EQ(FBus.Codes(), (std::vector<std::string>{"PortOpened"}));
}

TEST_F(SerialUnitTest, EachChunkWaitsForTheBoardsAnswer) {
  FUnit.RunCode("a = 1\nb = 2\n", true);
  EXPECT_EQ(FBoard.Read(1000ms), "\003");
  // No answer yet: nothing more for well under the 500 ms time-out.
  EXPECT_EQ(FBoard.Read(200ms), "");
  FBoard.Print("\r\n>>> ");
  Pump(20ms);
  EXPECT_EQ(FBoard.Read(1000ms), "_codes_ = ''\n\r");
  // A prompt split over chunks releases the lock as well.
  FBoard.Print(">>");
  Pump(20ms);
  EXPECT_EQ(FBoard.Read(100ms), "");
  FBoard.Print("> ");
  Pump(20ms);
  EXPECT_EQ(FBoard.Read(1000ms), "_codes_ = _codes_ + 'a = 1\\n'\n\r");
  // An unanswered chunk lets the next one go after the time-out.
  EXPECT_EQ(FBoard.Read(1500ms), "_codes_ = _codes_ + 'b = 2\\n'\n\r");
}

TEST_F(SerialUnitTest, TextIsUtf8BothWays) {
  FUnit.WriteLn("print('안녕')");
  EXPECT_EQ(FBoard.Read(1000ms), "print('안녕')\n\r");
  const std::string korean = "안녕\r\n";
  FBoard.Print(korean.substr(0, 1));
  Pump(30ms);
  FBoard.Print(korean.substr(1, 3));
  Pump(30ms);
  FBoard.Print(korean.substr(4));
  ASSERT_TRUE(WaitFor([&] { return FUnit.Parser().GetText() == "안녕\r\n"; }));
}

TEST_F(SerialUnitTest, BadInputGivesNeutralResults) {
  std::mt19937 random(11);
  std::string garbage(20000, '\0');
  for (auto& byte : garbage) byte = static_cast<char>(random() % 256);
  FBoard.Print(garbage);
  FBoard.Print("\xFF\xFE\xC3(\r\n");
  FBoard.Print("### System.Line.Light\r\n");
  const std::string longLine(1 << 20, 'q');
  for (size_t sent = 0; sent < longLine.size(); sent += 4096) {
    FBoard.Print(longLine.substr(sent, 4096));
    Pump(1ms);
  }
  FBoard.Print("\r\nend\r\n");
  std::string text;
  ASSERT_TRUE(WaitFor([&] {
    text += FUnit.Parser().GetText();
    return text.size() >= 4 && text.substr(text.size() - 5) == "end\r\n";
  }, 10000ms));
  EXPECT_EQ(text, foundation::SanitizeUtf8(text));
  EXPECT_NE(text.find("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD(\r\n"), std::string::npos);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_GE(std::count(text.begin(), text.end(), 'q'), (1 << 20) - 1);
  EXPECT_EQ(FBus.Count("SystemLight"), 1);
  EXPECT_TRUE(FUnit.Connected());
}

TEST_F(SerialUnitTest, AVanishingDeviceIsReportedOnceAndClosed) {
  foundation::TTraceCapture trace;
  FUnit.SaveToFile("big.py", std::string(200, 'x') + "\n", true);
  EXPECT_EQ(FBoard.Read(1000ms), "\003");
  FBoard.Hangup();
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("PortClosed") > 0; }));
  Pump(200ms);
  EXPECT_EQ(FBus.Count("PortClosed"), 1);
  EXPECT_FALSE(FUnit.Connected());
  EXPECT_EQ(FUnit.Pending(), 0u);
  EXPECT_EQ(trace.Matching("TSerialUnit.on_FSimpleThread_Execute - ").size(), 1u);
  // Later commands are dropped; only Stop queues its Ctrl-C, for the next connection to drop.
  FUnit.RunCode("print(1)", false);
  EXPECT_EQ(FUnit.Pending(), 0u);
}

// Finalising the core makes the bus inactive for good, so it runs in a child process.
TEST(Serial, FinalisingTheCoreEndsTheLink) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TFakeBoard board;
        board::TSerial::Obj().Connect("/connect " + board.Path());
        const bool connected = board::TSerial::Obj().Connected();
        core::TCore::Obj().Finalize();
        std::_Exit(connected && !board::TSerial::Obj().Connected() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SerialUnit, AMissingPortLeavesItClosed) {
  TSerialUnit unit;
  unit.SetPort("/dev/no-such-port");
  EXPECT_THROW(unit.Open(), board::ESerialError);
  EXPECT_FALSE(unit.Connected());
  unit.WriteLn("print(1)");
  EXPECT_EQ(unit.Pending(), 0u);
  unit.Stop();
  EXPECT_EQ(unit.Pending(), 1u);
}

}  // namespace
