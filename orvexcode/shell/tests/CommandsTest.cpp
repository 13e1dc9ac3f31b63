// The commands without a window: recorders in place of the board link, the web view, the terminal
// and the student's dialogs; every call lands in one journal, in order.

#include "orvexcode/shell/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "foundation/Folders.h"
#include "foundation/JsonData.h"
#include "foundation/LanguageStrings.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/Para.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/shell/Pendalo.h"

using foundation::TJsonData;
using shell::TCommands;

namespace {

class CommandsTest : public ::testing::Test {
 protected:
  // Points every XDG folder and TMPDIR at a temporary home, loads settings and language strings
  // for Korea and English, and builds the commands on the core's bus view. The web view, terminal
  // and dialogs are then replaced by journal-writing recorders, so any outside effect shows up as
  // a journal line.
  void SetUp() override {
    for (const char* name : kHomes) {
      const char* value = std::getenv(name);
      // An unset variable is saved as nullopt, so TearDown can unset it again instead of leaving
      // it empty.
      FSavedHomes.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::setenv(name, FHome.Path().c_str(), 1);
    }
    // Read as the program's command line: program name, country, language, then the -Local flag.
    foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", "English", "-Local"}));
    core::LoadSettings();
    foundation::LoadLanguageStrings(core::Language());
    // The commands get Recorder's link, so every board call lands in FJournal. Their bus view is
    // the one Send broadcasts on.
    FCommands = std::make_unique<TCommands>(core::TCore::Obj().View(), Recorder(), FLearningSite);
    auto& web = FCommands->Web();
    web.Prepare = [this] { Log("Prepare"); };
    web.GoHome = [this] { Log("GoHome"); };
    web.GoLogin = [this] { Log("GoLogin"); };
    web.GoLevel = [this](const std::string& ALevel) { Log("GoLevel " + ALevel); };
    web.GoURL = [this](const std::string& AURL) { Log("GoURL " + AURL); };
    web.GoBack = [this] { Log("GoBack"); };
    web.RefreshContent = [this] { Log("RefreshContent"); };
    web.RunJS = [this](const std::string& AScript) { Log("RunJS " + AScript); };
    FCommands->Terminal().Clear = [this] { Log("Clear"); };
    // A fixed text, so Help has terminal contents to save.
    FCommands->Terminal().Text = [] { return std::string("terminal text"); };
    FCommands->Terminal().AddLine = [this](const std::string& ALine) { Log("Line " + ALine); };
    // Logs the question and answers with FAnswerYes, which lets a test choose yes or no.
    FCommands->OnAsk = [this](const std::string& AText) {
      Log("Ask " + AText);
      return FAnswerYes;
    };
    FCommands->OnInform = [this](const std::string& AText) { Log("Inform " + AText); };
    FCommands->OnWindowTitle = [this](const std::string& ATitle) { Log("Title " + ATitle); };
    FCommands->OnCaption = [this](const std::string& ACaption) { Log("Caption " + ACaption); };
    // Only the file name is logged, so the journal does not depend on where the program folder is.
    // The fixed 42 stands as the launch result.
    FCommands->OnShellExecute = [this](const std::string& AFile, const std::string& AParameters) {
      Log("Shell " + std::filesystem::path(AFile).filename().string() + " " + AParameters);
      return 42;
    };
  }
  // The next test's folders must not be this test's, which go with it.
  void TearDown() override {
    // kHomes and FSavedHomes share indexes, so each variable gets back its own earlier value.
    for (size_t i = 0; i < FSavedHomes.size(); ++i) {
      if (FSavedHomes[i]) {
        ::setenv(kHomes[i], FSavedHomes[i]->c_str(), 1);
      } else {
        ::unsetenv(kHomes[i]);
      }
    }
  }

  // Every link call records itself. Connected and FindPort read fixture fields instead, so a test
  // steers whether a board is present and which port is found.
  shell::TBoardLink Recorder() {
    shell::TBoardLink link;
    link.Connected = [this] { return FConnected; };
    link.SetPort = [this](const std::string& APort) { Log("SetPort " + APort); };
    link.Open = [this] { Log("Open"); };
    link.Stop = [this] { Log("Stop"); };
    link.Reboot = [this] { Log("Reboot"); };
    link.StopMain = [this] { Log("StopMain"); };
    link.Notice = [this](const std::string& AText) { Log("Notice " + AText); };
    link.Write = [this](const std::string& AText) { Log("Write " + AText); };
    link.WriteLn = [this](const std::string& AText) { Log("WriteLn " + AText); };
    // "(stop)" marks calls made with ANeedStop set.
    link.RunCode = [this](const std::string& ASource, bool ANeedStop) {
      Log("RunCode " + ASource + (ANeedStop ? " (stop)" : ""));
    };
    link.UploadFile = [this](const std::string& AFile, bool ANeedStop) {
      Log("Upload " + AFile + (ANeedStop ? " (stop)" : ""));
    };
    link.UploadFileAs = [this](const std::string& AFile, const std::string& AAs, bool ANeedStop) {
      Log("Upload " + AFile + " as " + AAs + (ANeedStop ? " (stop)" : ""));
    };
    // Returns the raw text, spaces and newline included. The connect test shows the commands trim
    // it.
    link.FindPort = [this] { return FFoundPort; };
    link.InstallDriver = [this] { Log("InstallDriver"); };
    link.OpenDriverFolder = [this] { Log("OpenDriverFolder"); };
    link.UpdateLibrary = [this] { Log("UpdateLibrary"); };
    return link;
  }

  void Log(const std::string& AEntry) { FJournal.push_back(AEntry); }
  // Delivers a message the way the bus does, at once.
  std::vector<std::string> Send(const std::string& AMessage) {
    // Cleared first, so the returned journal holds only what this one message caused.
    FJournal.clear();
    core::TCore::Obj().View().ObserverList().BroadCast(AMessage);
    return FJournal;
  }

  static constexpr const char* kHomes[] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                                           "TMPDIR"};
  // Filled in SetUp in kHomes order.
  std::vector<std::optional<std::string>> FSavedHomes;
  // Declared before FCommands, so it is destroyed after the commands.
  foundation::TTempFolder FHome;
  shell::TPendalo FLearningSite;
  std::unique_ptr<TCommands> FCommands;
  std::vector<std::string> FJournal;
  // By default the board is connected, every question is answered no, and no port is found.
  bool FConnected = true;
  bool FAnswerYes = false;
  std::string FFoundPort;
};

using TJournal = std::vector<std::string>;

TEST_F(CommandsTest, ConnectUsesTheGivenPortTheFoundPortOrShowsTheConnectPage) {
  // A Port in the message wins. Without one, the found port " /dev/ttyUSB0\n" is used once trimmed
  // to /dev/ttyUSB0. When neither gives a port, the connect page for the language is shown.
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect","Port":"/dev/ttyACM3"})j"), (TJournal{"SetPort /dev/ttyACM3", "Open"}));
  FFoundPort = " /dev/ttyUSB0\n";
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect"})j"), (TJournal{"SetPort /dev/ttyUSB0", "Open"}));
  FFoundPort = "";
  // An empty Port string is treated like a missing one.
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect","Port":""})j"), (TJournal{"GoURL connect_English.html"}));
  core::SetCountry("Korea", "Korean");
  // Korean gets its own connect page, while Vietnamese falls back to the English page.
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect"})j"), (TJournal{"GoURL connect_Korean.html"}));
  core::SetCountry("Vietnam", "Vietnamese");
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeConnect"})j"), (TJournal{"GoURL connect_English.html"}));
}

TEST_F(CommandsTest, OnlyABannerSoonAfterOpeningOrRebootingSwitchesThePinsOff) {
  // Opening the port writes "\n\r" and opens the banner window. A banner inside it stops the board
  // and turns the pins off, and the window then closes. Reboot and StopMain each open the window
  // again.
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), TJournal{}) << "nobody opened the port";
  EXPECT_EQ(Send(R"j({"Code":"PortOpened"})j"), (TJournal{"Write \n\r"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), (TJournal{"Stop", "WriteLn turnoff_pins()"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), TJournal{}) << "a second banner";
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeReboot"})j"), (TJournal{"Clear", "Reboot"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), (TJournal{"Stop", "WriteLn turnoff_pins()"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeStopMain"})j"), (TJournal{"StopMain"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), (TJournal{"Stop", "WriteLn turnoff_pins()"}));
}

// Why a port did not open reaches the connect page through its address, every value encoded.
TEST_F(CommandsTest, AFailedOpeningShowsTheConnectPageWithItsReason) {
  // Each value is percent-encoded: "/" becomes %2F, space %20, parentheses %28 and %29, and "&"
  // %26, so the detail cannot split the query.
  EXPECT_EQ(Send(R"j({"Code":"PortOpenFailed","Kind":"busy","Port":"/dev/ttyUSB0","Detail":"minicom (12) & co"})j"),
            (TJournal{"GoURL connect_English.html?reason=busy&port=%2Fdev%2FttyUSB0&detail=minicom%20%2812%29%20%26%20co"}));
}

TEST_F(CommandsTest, BoardRequestsWriteTheirExactTexts) {
  struct TCase {
    const char* Description;
    const char* Message;
    TJournal Calls;
  };
  // RunCode trims and decodes its source and asks for a stop. RunText stops once, then types each
  // decoded line. Input types one line with no stop. Stop also writes a garbage-collect line. The
  // download address reaches the downloader quoted as a single argument.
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

TEST_F(CommandsTest, WithoutABoardInSightTheStudentIsToldInTheTerminalAndThePage) {
  // No board and no found port. FAnswerYes is true, yet no Ask appears, so these requests tell the
  // student instead of asking.
  FConnected = false;
  FAnswerYes = true;
  struct TCase {
    const char* Language;
    const char* Told;
  } cases[] = {
      {"English", "No board connected: plug it in and press Connect the board"},
      {"Korean", "연결된 보드가 없어요: 보드를 꽂고 \"보드 연결하기\"를 누르세요"},
  };
  for (const TCase& c : cases) {
    // The language files as the program folder has them.
    const std::string file = foundation::AppFolder() + c.Language + ".ini";
    std::filesystem::copy_file(std::string(ORVEX_SOURCE_DIR) + "/content/" + c.Language + ".ini", file,
                               std::filesystem::copy_options::overwrite_existing);
    foundation::LoadLanguageStrings(c.Language);
    std::string literal;
    // The JSON literal quotes and escapes the text. The Korean row's double quotes therefore reach
    // board_notice intact.
    foundation::WriteJsonString(c.Told, literal);
    const TJournal told{std::string("Line ") + c.Told,
                        "RunJS if (typeof board_notice === 'function') board_notice(" + literal + ");"};
    for (const char* message : {R"j({"Code":"Input","Text":"x"})j", R"j({"Code":"RunCode","Source":"x"})j",
                                R"j({"Code":"RunText","Text":"x"})j"}) {
      EXPECT_EQ(Send(message), told) << c.Language << ": " << message;
    }
    std::filesystem::remove(file);
  }
  // With the empty language loaded, the notices and questions expected below are the Korean texts.
  foundation::LoadLanguageStrings("");
  EXPECT_EQ(Send(R"j({"Code":"RunCode","Source":"  "})j"), TJournal{}) << "a blank program asks for nothing";
  // Restarting and stopping main.py say that no board is connected.
  const std::string notice = "Notice 연결된 보드가 없습니다. 보드를 연결한 뒤 다시 해 보세요.";
  for (const char* message : {R"j({"Code":"OrvexCodeReboot"})j", R"j({"Code":"OrvexCodeStopMain"})j"}) {
    EXPECT_EQ(Send(message), TJournal{notice}) << message;
  }
  // Even with yes ready as the answer, Format without a board neither asks nor writes.
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeFormat"})j"), TJournal{});
  // Stop is still sent to the link when no board is connected.
  EXPECT_EQ(Send(R"j({"Code":"Stop"})j"), (TJournal{"Stop", "WriteLn import gc; gc.collect()"}));
}

TEST_F(CommandsTest, WithoutABoardARequestOpensTheFoundBoardAndIsCarriedOutOnceItIsOpen) {
  FConnected = false;
  FFoundPort = "/dev/ttyACM0\n";
  // The request is held while the found port opens. Only PortOpened carries it out, right after
  // the "\n\r" wake-up.
  EXPECT_EQ(Send(R"j({"Code":"RunCode","Source":"print(1)"})j"), (TJournal{"SetPort /dev/ttyACM0", "Open"}));
  FConnected = true;
  EXPECT_EQ(Send(R"j({"Code":"PortOpened"})j"), (TJournal{"Write \n\r", "Stop", "RunCode print(1) (stop)"}));
  // A board that restarts as its port opens stops what runs at its start: the program runs again.
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"),
            (TJournal{"Stop", "WriteLn turnoff_pins()", "Stop", "RunCode print(1) (stop)"}));
  EXPECT_EQ(Send(R"j({"Code":"OrvexBoardStarted"})j"), TJournal{}) << "a second banner";
  EXPECT_EQ(Send(R"j({"Code":"PortOpened"})j"), (TJournal{"Write \n\r"})) << "the board back later runs nothing";

  FConnected = false;
  // A held Input is typed as one line with no stop, as when connected.
  EXPECT_EQ(Send(R"j({"Code":"Input","Text":"print(2)"})j"), (TJournal{"SetPort /dev/ttyACM0", "Open"}));
  FConnected = true;
  EXPECT_EQ(Send(R"j({"Code":"PortOpened"})j"), (TJournal{"Write \n\r", "WriteLn print(2)"}));

  // Stop while the port opens: the student no longer wants the program.
  FConnected = false;
  Send(R"j({"Code":"RunText","Text":"a{mod}b"})j");
  // Stop drops the held RunText, so the next opening only writes "\n\r".
  Send(R"j({"Code":"Stop"})j");
  FConnected = true;
  EXPECT_EQ(Send(R"j({"Code":"PortOpened"})j"), (TJournal{"Write \n\r"}));
}

TEST_F(CommandsTest, FormatAsksFirstAndWritesNothingOnNo) {
  const std::string question = "Ask 포멧을 하면 이전의 데이터가 삭제됩니다.\r\n그래도 포멧을 진행하시겠습니까?";
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeFormat"})j"), TJournal{question});
  FAnswerYes = true;
  // Yes types the two lines that make a new file system and reset the board, in that order.
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeFormat"})j"),
            (TJournal{question, "WriteLn import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)",
                      "WriteLn import machine; machine.reset()"}));
  // With no one to ask, Format takes no for an answer and writes nothing, not even the question.
  FCommands->OnAsk = nullptr;
  EXPECT_EQ(Send(R"j({"Code":"OrvexCodeFormat"})j"), TJournal{}) << "nobody to ask: no";
}

TEST_F(CommandsTest, ListingTheFilesTypesTheTerminalsCommand) {
  FJournal.clear();
  FCommands->ListFiles();
  EXPECT_EQ(FJournal, TJournal{"WriteLn /list"});
}

TEST_F(CommandsTest, NavigationAndAccountRequestsReachTheWebViewAndTheDialogs) {
  EXPECT_EQ(Send(R"j({"Code":"GoBack"})j"), TJournal{"GoBack"});
  EXPECT_EQ(Send(R"j({"Code":"GoHome"})j"), TJournal{"GoHome"});
  EXPECT_EQ(Send(R"j({"Code":"GoLevel","Level":"2"})j"), TJournal{"GoLevel 2"});
  EXPECT_EQ(Send(R"j({"Code":"LoadURL","URL":"a.html"})j"), TJournal{"GoURL a.html"});
  EXPECT_EQ(Send(R"j({"Code":"SystemMainJS","Value":"f('x')"})j"), TJournal{"RunJS f('x')"});
  // Color is accepted but plays no part in what is shown.
  EXPECT_EQ(Send(R"j({"Code":"SystemMessage","Msg":"hello","Color":255})j"), TJournal{"Inform hello"});
  EXPECT_EQ(Send(R"j({"Code":"ViewIsReady"})j"), TJournal{"Prepare"});

  // Logs a user in, so Logout has a session to end.
  FLearningSite.SetLoginResult("status:000\nID:kim|Access Level:3");
  EXPECT_EQ(Send(R"j({"Code":"Logout"})j"), (TJournal{"Inform 시스템에서 로그아웃되었습니다.", "GoLogin"}));
  EXPECT_FALSE(FLearningSite.IsLogined());
  EXPECT_EQ(FLearningSite.UserID(), "");

  EXPECT_EQ(Send(R"j({"Code":"SetCountry","Country":"Vietnam","Language":"Korean"})j"),
            (TJournal{"GoLogin", "Title OrvexCode (Kal)"}));
  EXPECT_EQ(core::Country(), "Vietnam");
  EXPECT_EQ(core::Language(), "Korean");
  core::SetBoardType("Dex");
  core::SetBoardVersion("");
  EXPECT_EQ(Send(R"j({"Code":"Refresh"})j"), (TJournal{"Caption OrvexCode (Dex - unknown)", "RefreshContent"}));
}

TEST_F(CommandsTest, HelpLeavesTheTerminalTextForTheClient) {
  foundation::TTempFolder files;
  // The client path names a file that does not exist, so the test can check only the files left
  // for it.
  FCommands->SetHelpSender(shell::THelpSender(files.Path(), files / "missing-client"));
  // An empty editor leaves no file.
  foundation::TNamedShareMemory::Write("editor.text", "");
  // Although screen_shot is "true", only the question and terminal files are expected. The empty
  // editor leaves none of its own.
  Send(R"j({"Code":"Help","question":"a{div}b","screen_shot":"true"})j");
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(files.Path())) {
    written.push_back(entry.path().extension().string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{".question", ".terminal"}));
}

}  // namespace
