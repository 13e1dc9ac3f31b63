#include "orvexcode/board/SerialUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "EventRecorder.h"
#include "FakeBoard.h"
#include "TraceCapture.h"
#include "foundation/Dispatcher.h"
#include "foundation/TextUtils.h"
#include "orvexcode/board/Serial.h"

using board::TSerialUnit;
using board::testing::TEventRecorder;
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

  TEventRecorder FBus;
  TFakeBoard FBoard;
  TSerialUnit FUnit{FBus.Events()};
};

TEST_F(SerialUnitTest, OpeningAnnouncesThePort) {
  EXPECT_TRUE(FUnit.Connected());
  EXPECT_EQ(FBus.Codes(), (std::vector<std::string>{"PortOpened"}));
}

TEST_F(SerialUnitTest, EachChunkWaitsForTheBoardsAnswer) {
  // Programs are typed at this board's prompt, so that every chunk shows.
  FUnit.DisableRawPaste();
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

// A board that refuses raw-paste is sent back to its friendly prompt, without its banner reaching
// the terminal or the bus, and is typed the program; the next program is typed at once.
TEST_F(SerialUnitTest, ABoardThatRefusesRawPasteIsTypedThePrograms) {
  FBus.Clear();
  FUnit.RunCode("a = 1\n", true);
  EXPECT_EQ(FBoard.Read(1000ms), "\003");
  FBoard.Print("\r\n>>> ");
  EXPECT_EQ(FBoard.Read(1000ms), "\x01");
  FBoard.Print("\r\nraw REPL; CTRL-B to exit\r\n>");
  EXPECT_EQ(FBoard.Read(1000ms), "\x05" "A\x01");
  FBoard.Print(std::string("R\x00", 2));
  EXPECT_EQ(FBoard.Read(1000ms), "\x02");
  FBoard.Print("\r\nMicroPython v1.27.0 on 2025-12-10; ESP32 module with ESP32\r\nType \"help()\" for more information.\r\n>>> ");
  EXPECT_EQ(FBoard.Read(1000ms), "_codes_ = ''\n\r");
  Pump(50ms);
  EXPECT_EQ(FUnit.Parser().GetText(), "\r\n>>> \r\n>>> ");
  EXPECT_EQ(FBus.Count("Banner"), 0);

  FUnit.RunCode("b = 2\n", true);
  EXPECT_EQ(FBoard.Read(1000ms), "\003");
  FBoard.Print("\r\n>>> ");
  EXPECT_EQ(FBoard.Read(1000ms), "_codes_ = ''\n\r");
}

// A board that does not answer Ctrl-A is typed the program after the wait, and from then on at once.
TEST_F(SerialUnitTest, ABoardThatDoesNotAnswerIsTypedThePrograms) {
  foundation::TTraceCapture trace;
  FUnit.RunCode("a = 1\n", true);
  EXPECT_EQ(FBoard.Read(1000ms), "\003");
  FBoard.Print("\r\n>>> ");
  EXPECT_EQ(FBoard.Read(1000ms), "\x01");
  EXPECT_EQ(FBoard.Read(1000ms), "");
  EXPECT_EQ(FBoard.Read(3000ms), "_codes_ = ''\n\r");
  EXPECT_EQ(trace.Matching("TRawRepl.Paste - the board did not answer").size(), 1u);
  FBoard.Print("\r\n>>> ");
  EXPECT_EQ(FBoard.Read(1000ms), "_codes_ = _codes_ + 'a = 1\\n'\n\r");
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
  EXPECT_EQ(FBus.Count("Value"), 1);
  EXPECT_TRUE(FUnit.Connected());
}

TEST_F(SerialUnitTest, AStalledWriteKeepsNoCallerWaiting) {
  // The far side reads nothing, so the worker fills the terminal's buffer and waits in its write.
  const std::string big(1 << 20, 'x');
  FUnit.Write(big);
  std::this_thread::sleep_for(300ms);
  const auto start = std::chrono::steady_clock::now();
  FUnit.WriteLn("print(1)");
  EXPECT_TRUE(FUnit.Connected());
  EXPECT_EQ(FUnit.Pending(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  // Once the far side reads again, the stalled chunk arrives whole and the next one follows it.
  std::string typed;
  while (typed.size() < big.size() + 10) {
    const std::string more = FBoard.Read(2000ms);
    if (more.empty()) break;
    typed += more;
  }
  EXPECT_TRUE(typed == big + "print(1)\n\r") << typed.size() << " bytes typed";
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

// Terminating leaves the connection's worker to end by itself, so it runs in a child process.
TEST(Serial, TerminatingEndsTheLink) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TFakeBoard board;
        board::TSerial::Obj().Connect("/connect " + board.Path());
        const bool connected = board::TSerial::Obj().Connected();
        board::TSerial::Obj().Terminate();
        std::_Exit(connected && !board::TSerial::Obj().Connected() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The facade's state may be asked for by another thread while the main thread connects and
// closes.
TEST(Serial, ConnectedMayBeAskedFromAnyThread) {
  TFakeBoard board;
  std::atomic<bool> stop{false};
  std::thread asker([&] {
    while (!stop.load()) static_cast<void>(board::TSerial::Obj().Connected());
  });
  for (int i = 0; i < 20; ++i) {
    board::TSerial::Obj().Connect(board.Path());
    EXPECT_TRUE(board::TSerial::Obj().Connected());
    board::TSerial::Obj().Close();
    EXPECT_FALSE(board::TSerial::Obj().Connected());
  }
  stop.store(true);
  asker.join();
  // The announcements of these connections are not for later tests.
  foundation::TDispatcher::Current()->ProcessPending();
}

// The parser hears the request while it handles the line and answers through the facade, which
// queues the answer on the connection the parser belongs to.
TEST(Serial, TheBoardsRestartRequestIsTypedIntoIt) {
  TFakeBoard board;
  board::TSerial::Obj().Connect(board.Path());
  ASSERT_TRUE(board::TSerial::Obj().Connected());
  board.Print("### System.Reboot\r\n");
  std::string typed;
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (typed.find("\n\r") == std::string::npos && std::chrono::steady_clock::now() < end) {
    foundation::TDispatcher::Current()->ProcessFor(10ms);
    typed += board.Read(10ms);
  }
  EXPECT_EQ(typed, "import machine; machine.reset()\n\r");
  board::TSerial::Obj().Close();
  foundation::TDispatcher::Current()->ProcessPending();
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
