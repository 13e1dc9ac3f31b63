#include "orvexcode/shell/FmMainOfOrvexCode.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "foundation/Para.h"
#include "foundation/TextFiles.h"
#include "foundation/gui/FormPosition.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/shell/Pendalo.h"

using foundation::TJsonData;
using shell::TfmMainOfOrvexCode;

namespace {

// The main window with recorders in place of the board link, the web view, the terminal and the
// dialogs; every call lands in one journal, in order.
class FmMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      ::setenv(name, FHome.Path().c_str(), 1);
    }
    foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", "English", "-Local"}));
    foundation::QtTestApp();
    FWindow = std::make_unique<TfmMainOfOrvexCode>(Recorder());
    auto& web = FWindow->Web();
    web.Prepare = [this] { Log("Prepare"); };
    web.GoHome = [this] { Log("GoHome"); };
    web.GoLogin = [this] { Log("GoLogin"); };
    web.GoLevel = [this](const std::string& ALevel) { Log("GoLevel " + ALevel); };
    web.GoURL = [this](const std::string& AURL) { Log("GoURL " + AURL); };
    web.GoBack = [this] { Log("GoBack"); };
    web.RefreshContent = [this] { Log("RefreshContent"); };
    web.RunJS = [this](const std::string& AScript) { Log("RunJS " + AScript); };
    FWindow->Terminal().Clear = [this] { Log("Clear"); };
    FWindow->Terminal().Text = [] { return std::string("terminal text"); };
    FWindow->OnConfirm = [this](const QString& AText, const QPoint& APosition) {
      Log("Confirm " + AText.toStdString());
      FConfirmAt = APosition;
      return FAnswerYes;
    };
    FWindow->OnInform = [this](const QString& AText) { Log("Inform " + AText.toStdString()); };
    FWindow->OnShellExecute = [this](const std::string& AFile, const std::string& AParameters) {
      Log("Shell " + std::filesystem::path(AFile).filename().string() + " " + AParameters);
      return 42;
    };
  }

  shell::TBoardLink Recorder() {
    shell::TBoardLink link;
    link.Connected = [this] { return FConnected; };
    link.SetPort = [this](const std::string& APort) { Log("SetPort " + APort); };
    link.Open = [this] { Log("Open"); };
    link.Stop = [this] { Log("Stop"); };
    link.Write = [this](const std::string& AText) { Log("Write " + AText); };
    link.WriteLn = [this](const std::string& AText) { Log("WriteLn " + AText); };
    link.RunCode = [this](const std::string& ASource, bool ANeedStop) {
      Log("RunCode " + ASource + (ANeedStop ? " (stop)" : ""));
    };
    link.UploadFile = [this](const std::string& AFile, bool ANeedStop) {
      Log("Upload " + AFile + (ANeedStop ? " (stop)" : ""));
    };
    link.UploadFileAs = [this](const std::string& AFile, const std::string& AAs, bool ANeedStop) {
      Log("Upload " + AFile + " as " + AAs + (ANeedStop ? " (stop)" : ""));
    };
    link.FindPort = [this] { return FFoundPort; };
    link.InstallDriver = [this] { Log("InstallDriver"); };
    link.OpenDriverFolder = [this] { Log("OpenDriverFolder"); };
    link.UpdateLibrary = [this] { Log("UpdateLibrary"); };
    return link;
  }

  void Log(const std::string& AEntry) { FJournal.push_back(AEntry); }
  // Delivers a message the way the bus does, at once.
  std::vector<std::string> Send(const std::string& AMessage) {
    FJournal.clear();
    core::TCore::Obj().View().ObserverList().BroadCast(AMessage);
    return FJournal;
  }

  foundation::TTempFolder FHome;
  std::unique_ptr<TfmMainOfOrvexCode> FWindow;
  std::vector<std::string> FJournal;
  bool FConnected = true;
  bool FAnswerYes = false;
  std::string FFoundPort;
  QPoint FConfirmAt;
};

using TJournal = std::vector<std::string>;

TEST_F(FmMainTest, ConnectUsesTheGivenPortTheFoundPortOrShowsTheConnectPage) {
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect","Port":"/dev/ttyACM3"})j"), (TJournal{"SetPort /dev/ttyACM3", "Open"}));
  FFoundPort = " /dev/ttyUSB0\n";
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect"})j"), (TJournal{"SetPort /dev/ttyUSB0", "Open"}));
  FFoundPort = "";
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect","Port":""})j"), (TJournal{"GoURL connect_English.html"}));
  core::SetCountry("Korea", "Korean");
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect"})j"), (TJournal{"GoURL connect_Korean.html"}));
  core::SetCountry("Vietnam", "Vietnamese");
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect"})j"), (TJournal{"GoURL connect_English.html"}));
}

TEST_F(FmMainTest, OnlyABannerSoonAfterOpeningOrRebootingSwitchesThePinsOff) {
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), TJournal{}) << "nobody opened the port";
  EXPECT_EQ(Send(R"j({"Code":"PortOpened"})j"), (TJournal{"Write \n\r"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), (TJournal{"Stop", "WriteLn turnoff_pins()"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), TJournal{}) << "a second banner";
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeReboot"})j"), (TJournal{"Clear", "WriteLn import machine; machine.reset()"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), (TJournal{"Stop", "WriteLn turnoff_pins()"}));
}

TEST_F(FmMainTest, BoardRequestsWriteTheirExactTexts) {
  struct TCase {
    const char* Description;
    const char* Message;
    TJournal Calls;
  };
  const std::vector<TCase> cases = {
      {"run code", R"j({"Code":"RunCode","Source":"  print(1)\\nprint(2)  "})j",
       {"Stop", "RunCode print(1)\r\nprint(2) (stop)"}},
      {"blank source neither stops nor runs", R"j({"Code":"RunCode","Source":" \r\n "})j", {}},
      {"run text", R"j({"Code":"RunText","Text":"a{mod}b\r\nx\\ty"})j", {"Stop", "WriteLn a%b", "WriteLn x\ty"}},
      {"input", R"j({"Code":"Input","Text":"print('안녕')"})j", {"WriteLn print('안녕')"}},
      {"stop", R"j({"Code":"Stop"})j", {"Stop", "WriteLn import gc; gc.collect()"}},
      {"upload", R"j({"Code":"Upload","Filename":"main.py"})j", {"Upload main.py (stop)"}},
      {"upload as", R"j({"Code":"UploadAs","Filename":"a.py","As":"main.py"})j", {"Upload a.py as main.py (stop)"}},
      {"library update", R"j({"Code":"OrvexCodeUpdate"})j", {"UpdateLibrary"}},
      {"driver", R"j({"Code":"InstallDriver"})j", {"InstallDriver"}},
      {"driver folder", R"j({"Code":"OpenDriverFolder"})j", {"OpenDriverFolder"}},
      {"the download address is one argument", R"j({"Code":"Download","url":"http://h/a b.zip"})j",
       {"Shell downloader \"http://h/a b.zip\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.Message), c.Calls) << c.Description;
}

TEST_F(FmMainTest, WithoutABoardOnlyTheLinkLevelRequestsPassOn) {
  FConnected = false;
  FAnswerYes = true;
  for (const char* message : {R"j({"Code":"Input","Text":"x"})j", R"j({"Code":"RunCode","Source":"x"})j",
                              R"j({"Code":"RunText","Text":"x"})j", R"j({"Code":"OrvexCodeFormat"})j"}) {
    EXPECT_EQ(Send(message), TJournal{}) << message;
  }
  EXPECT_EQ(Send(R"j({"Code":"Stop"})j"), (TJournal{"Stop", "WriteLn import gc; gc.collect()"}));
}

TEST_F(FmMainTest, FormatAsksFirstAndWritesNothingOnNo) {
  FWindow->setGeometry(100, 50, 1024, 768);
  const std::string question = "Confirm 포멧을 하면 이전의 데이터가 삭제됩니다.\r\n그래도 포멧을 진행하시겠습니까?";
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeFormat"})j"), TJournal{question});
  EXPECT_EQ(FConfirmAt, QPoint(100 + 512 - 150, 50 + 384 - 70));
  FAnswerYes = true;
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeFormat"})j"),
            (TJournal{question, "WriteLn import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)",
                      "WriteLn import machine; machine.reset()"}));
}

TEST_F(FmMainTest, NavigationAndAccountRequestsReachTheWebViewAndTheDialogs) {
  EXPECT_EQ(Send(R"j({"Code":"GoBack"})j"), TJournal{"GoBack"});
  EXPECT_EQ(Send(R"j({"Code":"GoHome"})j"), TJournal{"GoHome"});
  EXPECT_EQ(Send(R"j({"Code":"GoLevel","Level":"2"})j"), TJournal{"GoLevel 2"});
  EXPECT_EQ(Send(R"j({"Code":"LoadURL","URL":"a.html"})j"), TJournal{"GoURL a.html"});
  EXPECT_EQ(Send(R"j({"Code":"SystemMainJS","Value":"f('x')"})j"), TJournal{"RunJS f('x')"});
  EXPECT_EQ(Send(R"j({"Code":"SystemMessage","Msg":"hello","Color":255})j"), TJournal{"Inform hello"});
  EXPECT_EQ(Send(R"j({"Code":"ViewIsReady"})j"), TJournal{"Prepare"});

  shell::TPendalo::Obj().SetLoginResult("status:000\nID:kim|Access Level:3");
  EXPECT_EQ(Send(R"j({"Code":"Logout"})j"), (TJournal{"Inform 시스템에서 로그아웃되었습니다.", "GoLogin"}));
  EXPECT_FALSE(shell::TPendalo::Obj().IsLogined());
  EXPECT_EQ(shell::TPendalo::Obj().UserID(), "");

  const QString caption = FWindow->windowTitle();
  EXPECT_EQ(Send(R"j({"Code":"SetCountry","Country":"Vietnam","Language":"Korean"})j"), TJournal{"GoLogin"});
  EXPECT_EQ(core::Country(), "Vietnam");
  EXPECT_EQ(core::Language(), "Korean");
  EXPECT_EQ(FWindow->windowTitle().toStdString(), "OrvexCode (Kal)");
  core::SetBoardType("Dex");
  EXPECT_EQ(Send(R"j({"Code":"Refresh"})j"), TJournal{"RefreshContent"});
  EXPECT_EQ(FWindow->TitleLabel().text().toStdString(), "OrvexCode (Dex - )");
}

TEST_F(FmMainTest, PageRequestsArePostedAndGarbageIsOnlyTraced) {
  foundation::TTraceCapture trace;
  FWindow->CopyData(R"j({"Code":"GoLevel","Level":"3"})j");
  FWindow->CopyData("no json at all");
  EXPECT_TRUE(FJournal.empty()) << "the channel never waits for a handler";
  QTest::qWait(50);
  EXPECT_EQ(FJournal, TJournal{"GoLevel 3"});
}

TEST_F(FmMainTest, CtrlLAloneListsTheBoardFiles) {
  FWindow->show();
  struct TCase {
    const char* Description;
    Qt::KeyboardModifiers Modifiers;
    TJournal Calls;
  };
  const std::vector<TCase> cases = {
      {"Ctrl+L", Qt::ControlModifier, {"WriteLn /list"}},
      {"Ctrl+Shift+L", Qt::ControlModifier | Qt::ShiftModifier, {}},
      {"Alt+L", Qt::AltModifier, {}},
      {"L", Qt::NoModifier, {}},
  };
  for (const auto& c : cases) {
    FJournal.clear();
    QTest::keyClick(&FWindow->WebHost(), Qt::Key_L, c.Modifiers);
    EXPECT_EQ(FJournal, c.Calls) << c.Description;
  }
  FJournal.clear();
  // Caps Lock gives the upper-case letter with the same key code.
  QTest::keyClick(FWindow.get(), Qt::Key_L, Qt::ControlModifier);
  QKeyEvent capital(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, "L");
  QApplication::sendEvent(FWindow.get(), &capital);
  EXPECT_EQ(FJournal, (TJournal{"WriteLn /list", "WriteLn /list"}));
}

TEST_F(FmMainTest, HelpLeavesTheTerminalTextForTheClient) {
  foundation::TTempFolder files;
  FWindow->SetHelpSender(shell::THelpSender(files.Path(), files / "missing-client"));
  Send(R"j({"Code":"Help","question":"a{div}b","screen_shot":"true"})j");
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(files.Path())) {
    written.push_back(entry.path().extension().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{".question", ".terminal"}));
}

TEST_F(FmMainTest, ShowingAsksForTheFirstPageAndClosingEndsTheLoopWithinASecond) {
  FWindow->show();
  QTest::qWait(50);
  EXPECT_EQ(FJournal, TJournal{"Prepare"}) << "shown once: the view is ready";
  EXPECT_GE(FWindow->width(), TfmMainOfOrvexCode::kMinWidth);
  EXPECT_GE(FWindow->height(), TfmMainOfOrvexCode::kMinHeight);

  FWindow->resize(1100, 800);
  QElapsedTimer clock;
  clock.start();
  QTimer::singleShot(0, FWindow.get(), [this] { FWindow->btCloseClick(); });
  QApplication::exec();
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_FALSE(FWindow->isVisible());
  EXPECT_TRUE(core::TCore::Obj().IsFinalized());
  EXPECT_FALSE(core::TCore::Obj().View().Active());

  std::string placement;
  ASSERT_TRUE(foundation::ReadFileBytes(foundation::FormPositionFile(core::DataFolder()), placement));
  EXPECT_NE(placement.find("Width=1100"), std::string::npos) << placement;
}

}  // namespace
