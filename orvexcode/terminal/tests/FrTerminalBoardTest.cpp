// The terminal frame against the simulated board: a real MicroPython behind a pseudo-terminal,
// reached through the serial link, with keys typed into the input line.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "QtTestApp.h"
#include "TerminalRecorder.h"
#include "boardsim/support/BoardSim.h"
#include "foundation/Folders.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/terminal/FrTerminal.h"

using board::TSerial;
using boardsim::TBoardSim;
using shell::TfrTerminal;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class FrTerminalBoardTest : public ::testing::Test, public foundation::TQtApplicationFirst {
 protected:
  static void SetUpTestSuite() {
    // The board library the banner selects must be in the program folder, as it is in a deployment.
    std::error_code error;
    fs::copy(fs::path(ORVEX_SOURCE_DIR) / "content" / "common" / "py", fs::path(foundation::AppFolder()) / "common" / "py",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  }

  void SetUp() override {
    const std::string unavailable = TBoardSim::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << "the simulated board cannot run: " << unavailable;
    FFlash = fs::temp_directory_path() / ("terminal-board-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FFlash);
    ASSERT_TRUE(FSim.Start(FFlash.string())) << "the simulated board did not start";
    // The link reports a vanished board as the program wires it: on the bus, where the frame hears it.
    TSerial::Obj().Events().PortClosed = [] { core::TCore::Obj().View().sp_PortClosed(); };
    FFrame = std::make_unique<TfrTerminal>(nullptr, SerialLink());
    FFrame->resize(720, 260);
    FFrame->show();
    TSerial::Obj().Connect("/connect " + FSim.Path());
    ASSERT_TRUE(TSerial::Obj().Connected());
    // What a board prints before the port is open is lost, as it is behind a USB bridge, so an
    // empty line asks for the prompt again.
    if (!WaitForView(">>> ", 3000ms)) {
      TSerial::Obj().WriteLn("");
      ASSERT_TRUE(WaitForView(">>> ", 20000ms)) << FFrame->Text();
    }
  }

  void TearDown() override {
    FFrame.reset();
    TSerial::Obj().Close();
    TSerial::Obj().Events() = {};
    FSim.Stop();
    if (!FFlash.empty()) fs::remove_all(FFlash);
  }

  // The serial link as the program hands it to the terminal.
  static shell::TTerminalLink SerialLink() {
    shell::TTerminalLink link;
    link.Connected = [] { return TSerial::Obj().Connected(); };
    link.GetText = [] { return TSerial::Obj().GetText(); };
    link.WatchText = [](std::function<void()> ANotice) { TSerial::Obj().Events().TextWaiting = std::move(ANotice); };
    link.Write = [](const std::string& AText) { TSerial::Obj().Write(AText); };
    link.WriteLn = [](const std::string& AText) { TSerial::Obj().WriteLn(AText); };
    link.Stop = [] { TSerial::Obj().Stop(); };
    link.Connect = [](const std::string& AText) { TSerial::Obj().Connect(AText); };
    link.PortList = [] { return TSerial::Obj().PortList(); };
    return link;
  }
  // Runs the event loop (the serial link's receive events, the bus, the frame's takes) until the
  // view holds AText.
  bool WaitForView(const std::string& AText, std::chrono::milliseconds ATimeout = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    while (FFrame->Text().find(AText) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      QTest::qWait(10);
    }
    return true;
  }
  void Enter(const QString& AText, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
    shell::testing::TypeText(FFrame->edMsg(), AText);
    QTest::keyClick(FFrame->edMsg(), Qt::Key_Return, AModifiers);
  }
  void Bus(const std::string& AMessage) {
    core::TCore::Obj().View().AsyncBroadcast(AMessage);
    shell::testing::DeliverPosted();
  }
  // Saves a file into the board's flash through its prompt; true once the board has closed it.
  bool SaveOnBoard(const std::string& AName, const std::string& AText) {
    TSerial::Obj().SaveToFile(AName, AText, true);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!(fs::exists(FFlash / AName) && TSerial::Obj().Unit()->Pending() == 0)) {
      if (std::chrono::steady_clock::now() > end) return false;
      QTest::qWait(10);
    }
    return WaitForView(">>> ");
  }
  // Saves what the frame shows under $ORVEX_SHOTS, when it is set, for a person to look at.
  void Screenshot(const std::string& AName) {
    const QPixmap shot = FFrame->grab();
    EXPECT_FALSE(shot.isNull());
    if (const char* folder = std::getenv("ORVEX_SHOTS")) {
      fs::create_directories(folder);
      EXPECT_TRUE(shot.save(QString::fromStdString(std::string(folder) + "/terminal-" + AName + ".png")));
    }
  }

  TBoardSim FSim;
  fs::path FFlash;
  std::unique_ptr<TfrTerminal> FFrame;
};

TEST_F(FrTerminalBoardTest, ALineTypedWithKoreanTextRunsOnTheBoardAndItsOutputShows) {
  Enter("print('안녕')");
  EXPECT_EQ(FFrame->edMsg()->text(), "");
  ASSERT_TRUE(WaitForView("print('안녕')\r\n안녕\r\n>>> ")) << FFrame->Text();
  Enter("for i in range(3):");
  Enter("print('줄', i)");
  Enter("");
  ASSERT_TRUE(WaitForView("줄 2\r\n>>> ")) << FFrame->Text();
  // The history holds the lines as typed; Up brings back the last one that was not empty.
  QTest::keyClick(FFrame->edMsg(), Qt::Key_Up);
  QTest::keyClick(FFrame->edMsg(), Qt::Key_Up);
  EXPECT_EQ(FFrame->edMsg()->text(), "print('줄', i)");
  Screenshot("korean");
}

TEST_F(FrTerminalBoardTest, AProgramsOutputShowsAndCtrlLListsTheFilesUntilTheViewIsCleared) {
  ASSERT_TRUE(SaveOnBoard("hello.py", "print('Hello, board!')\nfor i in range(3):\n    print('count', i)\n"));

  Bus(R"({"Code":"Run","Filename":"hello"})");
  ASSERT_TRUE(WaitForView("Hello, board!\r\ncount 0\r\ncount 1\r\ncount 2\r\n")) << FFrame->Text();
  Screenshot("english");

  FFrame->edMsg()->setFocus();
  QTest::keyClick(FFrame->edMsg(), Qt::Key_L, Qt::ControlModifier);
  ASSERT_TRUE(WaitForView(" file(s)\r\n")) << FFrame->Text();
  EXPECT_NE(FFrame->Text().find("\r\nhello.py\r\n"), std::string::npos) << FFrame->Text();

  Bus(R"({"Code":"TerminalCelar"})");
  EXPECT_EQ(FFrame->Text(), "");
  // The view fills again with what the board prints next.
  Enter("print(6 * 7)");
  ASSERT_TRUE(WaitForView("42\r\n>>> ")) << FFrame->Text();
}

// Shift+Enter leaves the line open on the board (the simulated board offers no completion, so its
// tab adds nothing there); Backspace on the empty input line then erases on the board's line.
TEST_F(FrTerminalBoardTest, ShiftEnterLeavesTheBoardsLineOpenAndBackspaceErasesOnIt) {
  Enter("print(6 * 79", Qt::ShiftModifier);
  QTest::keyClick(FFrame->edMsg(), Qt::Key_Backspace);
  // The board's line is now "print(6 * 7"; the rest comes from the input line.
  Enter(")");
  ASSERT_TRUE(WaitForView("\r\n42\r\n>>> ")) << FFrame->Text();
  EXPECT_EQ(FFrame->History().Entries(), (std::vector<std::string>{")"}));
}

TEST_F(FrTerminalBoardTest, ViewStopsTheRunningProgramAndListsTheFile) {
  ASSERT_TRUE(SaveOnBoard("lib.py", "x = 1\n"));
  Enter("while True: print('tick')");
  Enter("");
  ASSERT_TRUE(WaitForView("tick\r\ntick\r\n")) << FFrame->Text();
  Bus(R"({"Code":"View","Filename":"lib"})");
  ASSERT_TRUE(WaitForView("> x = 1\r\n")) << FFrame->Text();
  // The file is shown; how the program asked for it is not.
  QTest::qWait(2 * TfrTerminal::kFlushAfterMs);
  const std::string text = FFrame->Text();
  for (const char* plumbing : {"_codes_", "exec(", "### System."}) {
    EXPECT_EQ(text.find(plumbing), std::string::npos) << plumbing << " in\n" << text;
  }
}

// A board that vanishes while its program runs: the next line typed cannot be written, and the
// terminal says the board is gone.
TEST_F(FrTerminalBoardTest, ABoardThatVanishesIsReportedDisconnected) {
  Enter("while True: print('tick')");
  Enter("");
  ASSERT_TRUE(WaitForView("tick\r\ntick\r\n")) << FFrame->Text();
  FSim.Stop(SIGKILL);
  const auto end = std::chrono::steady_clock::now() + 10s;
  // Without a language file the line is the Korean default.
  const std::string gone = "OrvexBoard 연결이 끊어졌어요.";
  while (FFrame->Text().find(gone) == std::string::npos && std::chrono::steady_clock::now() < end) {
    if (FFrame->edMsg()->text().isEmpty()) Enter("print(1)");
    QTest::qWait(50);
  }
  const std::string text = FFrame->Text();
  EXPECT_NE(text.find("\r\n\r\n" + gone), std::string::npos) << text;
  EXPECT_EQ(FFrame->lbBoard()->property("connected").toBool(), false);
}

}  // namespace
