// The serial link against the simulated board: a real MicroPython behind a pseudo-terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "boardsim/support/BoardSim.h"
#include "BusRecorder.h"
#include "TraceCapture.h"
#include "foundation/Dispatcher.h"
#include "foundation/Folders.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/TextUtils.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/UpdateControl.h"
#include "orvexcode/core/Globals.h"

using board::TSerial;
using boardsim::TBoardSim;
using board::testing::TBusRecorder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SerialBoardTest : public ::testing::Test {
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
    FFlash = fs::temp_directory_path() / ("serial-board-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FFlash);
    Connect();
  }

  void TearDown() override {
    TSerial::Obj().Close();
    FSim.Stop();
    Pump(20ms);
    if (!FFlash.empty()) fs::remove_all(FFlash);
  }

  void Connect(const std::string& AModel = "dex", int ABaud = 0) {
    ASSERT_TRUE(FSim.Start(FFlash.string(), AModel, ABaud)) << "the simulated board did not start";
    FSeen = FTerminal.size();
    TSerial::Obj().Connect("/connect " + FSim.Path());
    ASSERT_TRUE(TSerial::Obj().Connected());
    // The board has started by now or starts soon; its prompt says it is ready. The blank after a
    // prompt may arrive in a later chunk, and the parser shows it only with the text after it.
    ASSERT_TRUE(WaitForText(">>>", 20000ms)) << FTerminal;
  }

  void Pump(std::chrono::milliseconds ATime) {
    foundation::TDispatcher::Current()->ProcessFor(ATime);
    FTerminal += TSerial::Obj().GetText();
  }
  template <typename T>
  bool WaitFor(T APredicate, std::chrono::milliseconds ATimeout = 10000ms) {
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    while (!APredicate()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(10ms);
    }
    return true;
  }
  // Waits for AText to appear in the terminal after what has been seen so far.
  bool WaitForText(const std::string& AText, std::chrono::milliseconds ATimeout = 10000ms) {
    const size_t from = FSeen;
    const bool found = WaitFor([&] { return FTerminal.find(AText, from) != std::string::npos; }, ATimeout);
    if (found) FSeen = FTerminal.find(AText, from) + AText.size();
    return found;
  }
  // Forgets the terminal text so far.
  void Mark() {
    Pump(50ms);
    FSeen = FTerminal.size();
  }
  TBoardSim FSim;
  TBusRecorder FBus;
  fs::path FFlash;
  std::string FTerminal;
  size_t FSeen = 0;
};

const char* const kProgram =
    "s = 'say \"hi\" # not a comment'  # a trailing comment\n"
    "print(s)\n"
    "print('back\\\\slash', \"tab\\there\", 'it\\'s')\n"
    "print(\"안녕하세요, 보드!\")  # 인사\n"
    "for i in range(2):\n"
    "    print(i, '#')\n";

const char* const kProgramOutput =
    "say \"hi\" # not a comment\r\n"
    "back\\slash tab\there it's\r\n"
    "안녕하세요, 보드!\r\n"
    "0 #\r\n"
    "1 #\r\n";

TEST_F(SerialBoardTest, RunsAProgramAndShowsItsExactOutput) {
  Mark();
  TSerial::Obj().RunCode(kProgram, true);
  ASSERT_TRUE(WaitForText("exec(_codes_)\r\n")) << FTerminal;
  const size_t start = FSeen;
  ASSERT_TRUE(WaitForText(">>>")) << FTerminal;
  EXPECT_EQ(FTerminal.substr(start, FSeen - 3 - start), kProgramOutput);
}

TEST_F(SerialBoardTest, ValueLinesOfTheBoardLibraryReachTheirHandlers) {
  FBus.Messages.clear();
  TSerial::Obj().RunCode("from values import send\nsend('Temp', '21.5 \"C\"')\n", true);
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("SystemTemp") == 1; })) << FTerminal;
  EXPECT_EQ(FBus.Messages.back().GetValues("Value"), "21.5 \"C\"");
  EXPECT_EQ(FTerminal.find("### System.Line."), std::string::npos);
}

TEST_F(SerialBoardTest, SavesViewsListsRunsAndDeletesAFile) {
  TSerial::Obj().SaveToFile("hello.py", kProgram, true);
  // The file is complete once the board has closed it and printed the end marker's prompt.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(FFlash / "hello.py") && TSerial::Obj().Unit()->Pending() == 0; })) << FTerminal;
  Pump(300ms);
  const std::string stored =
      "s = 'say \"hi\" # not a comment'  \n"
      "print(s)\n"
      "print('back\\\\slash', \"tab\\there\", 'it\\'s')\n"
      "print(\"안녕하세요, 보드!\")  \n"
      "for i in range(2):\n"
      "\tprint(i, '#')\n";
  EXPECT_EQ(ReadFile(FFlash / "hello.py"), stored);

  FBus.Messages.clear();
  TSerial::Obj().WriteLn("/view hello");
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("ShowEditor") == 1; })) << FTerminal;
  EXPECT_EQ(foundation::TNamedShareMemory::Read("editor.filename"), "hello.py");
  EXPECT_EQ(foundation::TNamedShareMemory::Read("editor.text"), foundation::ReplaceAll(stored, "\n", "\r\n"));

  Mark();
  TSerial::Obj().WriteLn("/list");
  ASSERT_TRUE(WaitForText(" file(s)\r\n")) << FTerminal;
  const std::string listing = FTerminal.substr(FTerminal.rfind("exec(_codes_)\r\n"));
  EXPECT_NE(listing.find("\r\nhello.py\r\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\r\nboot.py\r\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("system.run.temp.py"), std::string::npos) << listing;
  EXPECT_TRUE(fs::exists(FFlash / "system.run.temp.py"));

  Mark();
  TSerial::Obj().WriteLn("/run hello");
  ASSERT_TRUE(WaitForText("1 #\r\n")) << FTerminal;
  EXPECT_NE(FTerminal.find(kProgramOutput), std::string::npos) << FTerminal;

  TSerial::Obj().WriteLn("/del hello.py");
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(FFlash / "hello.py"); })) << FTerminal;
}

TEST_F(SerialBoardTest, StopEndsAnEndlessLoop) {
  Mark();
  TSerial::Obj().RunCode("import time\nwhile True:\n    print('tick')\n    time.sleep(0.05)\n", true);
  ASSERT_TRUE(WaitForText("tick\r\ntick\r\n")) << FTerminal;
  TSerial::Obj().Stop();
  ASSERT_TRUE(WaitForText("KeyboardInterrupt", 3000ms)) << FTerminal;
  ASSERT_TRUE(WaitForText(">>>", 3000ms)) << FTerminal;
  Pump(500ms);
  EXPECT_EQ(FTerminal.find("tick", FSeen), std::string::npos) << FTerminal.substr(FSeen);
}

TEST_F(SerialBoardTest, ARebootIsRecognisedByItsBanner) {
  core::SetBoardType("Kal");
  core::SetBoardVersion("");
  Mark();
  FBus.Messages.clear();
  // The board's own restart request goes through the parser, which types the reset statement.
  TSerial::Obj().RunCode("print('### System.Reboot')", true);
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("OrvexBoardStarted") == 1; }, 3000ms)) << FTerminal;
  EXPECT_EQ(core::BoardType(), "Dex");
  EXPECT_EQ(core::BoardVersion(), "v1.27.0");
  EXPECT_EQ(FBus.Count("Refresh"), 1);
  EXPECT_EQ(FTerminal.find("MicroPython v", FSeen), std::string::npos) << "the banner reached the terminal";
}

TEST_F(SerialBoardTest, TheOtherModelIsRecognisedToo) {
  TSerial::Obj().Close();
  FSim.Stop();
  fs::remove_all(FFlash);
  Connect("kal");
  FBus.Messages.clear();
  TSerial::Obj().WriteLn("import machine; machine.reset()");
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("OrvexBoardStarted") == 1; }, 3000ms)) << FTerminal;
  EXPECT_EQ(core::BoardType(), "Kal");
  EXPECT_EQ(core::BoardVersion(), "v1.27.0");
}

TEST_F(SerialBoardTest, UpdateRewritesExactlyTheOutdatedFiles) {
  core::SetBoardType("Dex");
  core::SetBoardVersion("v1.27.0");
  ASSERT_EQ(core::BoardVersion(), "v1.27.0");
  const fs::path library = fs::path(foundation::AppFolder()) / "common" / "py" / "Dex" / "v1.27.0";
  const std::string bootBefore = ReadFile(FFlash / "boot.py");
  const auto bootTime = fs::last_write_time(FFlash / "boot.py");
  const auto diskTime = fs::last_write_time(FFlash / "disk.py");
  ASSERT_NE(ReadFile(FFlash / "pins.py"), ReadFile(library / "pins.py"));
  ASSERT_NE(ReadFile(FFlash / "values.py"), ReadFile(library / "values.py"));
  foundation::TTraceCapture trace;
  Mark();
  board::TUpdateControl::Obj().Update();
  ASSERT_TRUE(WaitForText("\nLibrary update finished.\r\n", 60000ms)) << FTerminal;
  EXPECT_EQ(ReadFile(FFlash / "pins.py"), ReadFile(library / "pins.py"));
  EXPECT_EQ(ReadFile(FFlash / "values.py"), ReadFile(library / "values.py"));
  EXPECT_EQ(ReadFile(FFlash / "boot.py"), bootBefore);
  EXPECT_EQ(fs::last_write_time(FFlash / "boot.py"), bootTime);
  EXPECT_EQ(fs::last_write_time(FFlash / "disk.py"), diskTime);
  EXPECT_EQ(trace.Matching("TUpdateControl.do_next_file - Filename: ").size(), 4u);
  // The board's answers are markers, which the terminal never shows.
  EXPECT_EQ(FTerminal.find("### NextLine", FSeen), std::string::npos);
}

TEST_F(SerialBoardTest, AClosedPseudoTerminalDuringAnUploadIsReportedAndAReconnectWorks) {
  TSerial::Obj().Close();
  FSim.Stop();
  fs::remove_all(FFlash);
  Connect("dex", 115200);
  foundation::TTraceCapture trace;
  FBus.Messages.clear();
  std::string big;
  for (int i = 0; i < 300; ++i) big += "print('line " + std::to_string(i) + " of a long file')\n";
  TSerial::Obj().SaveToFile("big.py", big, true);
  Pump(300ms);
  ASSERT_GT(TSerial::Obj().Unit()->Pending(), 0u) << "the upload ended before the board went away";
  FSim.Stop(SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return FBus.Count("PortClosed") > 0; }, 5000ms));
  EXPECT_FALSE(TSerial::Obj().Connected());
  EXPECT_FALSE(trace.Matching("TSerialUnit.on_FSimpleThread_Execute - ").empty());

  Connect();
  EXPECT_EQ(FBus.Count("PortOpened"), 1) << ::testing::PrintToString(FBus.Codes());
  Mark();
  TSerial::Obj().RunCode("print(6 * 7)", true);
  ASSERT_TRUE(WaitForText("42\r\n")) << FTerminal;
}

}  // namespace
