// The board link's reports as the program wires them: bus messages, settings and editor slots; the
// library updater typing through the link; the core ending the link.

#include "orvexcode/shell/BoardWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeBoard.h"
#include "foundation/BusObserver.h"
#include "foundation/Dispatcher.h"
#include "foundation/Folders.h"
#include "foundation/NamedShareMemory.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/UpdateControl.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

using foundation::TJsonData;
using namespace std::chrono_literals;

namespace {

// Keeps the messages the wiring puts on the bus.
class TBusRecorder : public foundation::TBusObserver {
 public:
  // Joins the core's bus view for the recorder's lifetime. The destructor leaves it, so no later
  // broadcast reaches a destroyed recorder.
  TBusRecorder() { core::TCore::Obj().View().Add(this); }
  ~TBusRecorder() override { core::TCore::Obj().View().Remove(this); }
  void Keep(TJsonData& AMessage) { Messages.push_back(AMessage); }
  static const foundation::THandlerTable& HandlerTable() {
    // Each handler name is rp_ followed by the message code that Codes later reports. All of them
    // go to Keep, so Messages holds the reports in arrival order. The table is a function-local
    // static, built once and shared by every recorder.
    static const auto table = foundation::THandlerTable::Of<TBusRecorder>(
        nullptr, {{"rp_PortOpened", &TBusRecorder::Keep},
                  {"rp_PortClosed", &TBusRecorder::Keep},
                  {"rp_OrvexBoardStarted", &TBusRecorder::Keep},
                  {"rp_Refresh", &TBusRecorder::Keep},
                  {"rp_ShowEditor", &TBusRecorder::Keep},
                  {"rp_SystemTemp", &TBusRecorder::Keep}});
    return table;
  }
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }
  // Delivers what was posted, then the codes of every message so far.
  std::vector<std::string> Codes() {
    // The wiring posts its messages instead of delivering them. Until pending work is processed
    // here, Messages may still lack them.
    foundation::TDispatcher::Current()->ProcessPending();
    std::vector<std::string> codes;
    // Messages is never cleared here, so each call repeats earlier codes unless a test clears
    // Messages first, as the banner loop does.
    for (const auto& message : Messages) codes.push_back(message.GetValues("Code"));
    return codes;
  }
  std::vector<TJsonData> Messages;
};

class BoardWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wired again for each test because TearDown wipes the serial link's event handlers.
    shell::WireBoardLink(core::TCore::Obj(), board::TSerial::Obj(), FUpdater);
    // Each test starts from board type Kal with no version, so a banner's changes are visible.
    core::SetBoardType("Kal");
    core::SetBoardVersion("");
  }
  void TearDown() override {
    board::TSerial::Obj().Close();
    // Replaces every event callback with an empty one, so reports from one test cannot reach
    // another test's fixture.
    board::TSerial::Obj().Events() = {};
  }
  board::TBoardEvents& Events() { return board::TSerial::Obj().Events(); }

  board::TUpdateControl FUpdater;
  TBusRecorder FBus;
};

using TCodes = std::vector<std::string>;

TEST_F(BoardWiringTest, PortAndStartReportsBecomeTheirMessages) {
  Events().PortOpened();
  Events().BoardStarted();
  Events().PortClosed();
  // One message per report, in the order the reports were raised.
  EXPECT_EQ(FBus.Codes(), (TCodes{"PortOpened", "OrvexBoardStarted", "PortClosed"}));
}

TEST_F(BoardWiringTest, ABannerSetsTheBoardTypeThenItsVersionAndRefreshes) {
  struct TCase {
    const char* Description;
    board::TBoardIdentity Identity;
    bool LibraryFolder;  // the program folder holds the library of that type and version
    const char* Version;
  };
  const std::vector<TCase> cases = {
      {"a version the library has", {"Dex", "v9.8.7"}, true, "v9.8.7"},
      {"a version the library lacks", {"Kal", "v0.0.0"}, false, "unknown"},
  };
  for (const auto& c : cases) {
    // The version is kept only when AppFolder/common/py/<type>/<version> exists as the banner
    // arrives. Otherwise it becomes "unknown", as for Kal v0.0.0 with no folder. The type is kept
    // either way.
    const auto folder = std::filesystem::path(foundation::AppFolder()) / "common" / "py" / c.Identity.Type / c.Identity.Version;
    if (c.LibraryFolder) std::filesystem::create_directories(folder);
    FBus.Messages.clear();
    Events().FirmwareBanner(c.Identity);
    // Removed after the banner, so the folder does not leak into the next row or test.
    if (c.LibraryFolder) std::filesystem::remove_all(folder);
    EXPECT_EQ(core::BoardType(), c.Identity.Type) << c.Description;
    EXPECT_EQ(core::BoardVersion(), c.Version) << c.Description;
    EXPECT_EQ(FBus.Codes(), TCodes{"Refresh"}) << c.Description;
  }
}

TEST_F(BoardWiringTest, AValueLineBecomesAMessageWithItsTextsEscaped) {
  // The value line's name "Temp" becomes the code "SystemTemp". The quotes and backslashes in the
  // value and the raw line must read back unchanged from the JSON message.
  Events().ValueLine({"Temp", "23.5 \"C\" \\", "### System.Line.Temp: 23.5 \"C\" \\ \r\n"});
  ASSERT_EQ(FBus.Codes(), TCodes{"SystemTemp"});
  EXPECT_EQ(FBus.Messages[0].GetValues("Value"), "23.5 \"C\" \\");
  EXPECT_EQ(FBus.Messages[0].GetValues("Text"), "### System.Line.Temp: 23.5 \"C\" \\ \r\n");
}

TEST_F(BoardWiringTest, AListedFileGoesToTheEditorSlotsBeforeTheEditorIsShown) {
  // Name and contents go into the shared-memory slots editor.filename and editor.text before
  // ShowEditor is posted. CR LF and Korean text are kept exactly.
  Events().FileListed({"blink.py", "print('안녕')\r\n"});
  EXPECT_EQ(foundation::TNamedShareMemory::Read("editor.filename"), "blink.py");
  EXPECT_EQ(foundation::TNamedShareMemory::Read("editor.text"), "print('안녕')\r\n");
  EXPECT_EQ(FBus.Codes(), TCodes{"ShowEditor"});
}

// The updater hears the board's lines and answers through the link: with no library version table
// the first "next file" ends the dialogue at once.
TEST_F(BoardWiringTest, TheUpdaterHearsTheBoardAndTypesIntoIt) {
  board::testing::TFakeBoard fake;
  board::TSerial::Obj().Connect(fake.Path());
  ASSERT_TRUE(board::TSerial::Obj().Connected());
  // A board line as the serial reader would report it. The updater hears it through the wiring.
  Events().Line("### NextFile\r\n");
  std::string typed;
  const auto end = std::chrono::steady_clock::now() + 3s;
  // Pumps the dispatcher and reads the fake port in 10 ms steps until the closing "\n\r" arrives
  // or three seconds pass.
  while (typed.find("\n\r") == std::string::npos && std::chrono::steady_clock::now() < end) {
    foundation::TDispatcher::Current()->ProcessFor(10ms);
    typed += fake.Read(10ms);
  }
  // Everything the updater typed, and nothing else, before the dialogue ended.
  EXPECT_EQ(typed, "r:\n\r");
}

// Finalising the core makes the bus inactive for good, so it runs in a child process.
TEST_F(BoardWiringTest, FinalisingTheCoreEndsTheLink) {
  // The threadsafe style re-runs the test binary for the child, so the child starts without the
  // parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exits 0 only if the link was up before Finalize and down after it. _Exit skips static
  // destructors, so the exit code reflects just that check.
  EXPECT_EXIT(
      {
        board::testing::TFakeBoard fake;
        board::TSerial::Obj().Connect("/connect " + fake.Path());
        const bool connected = board::TSerial::Obj().Connected();
        core::TCore::Obj().Finalize();
        std::_Exit(connected && !board::TSerial::Obj().Connected() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
