#include "orvexcode/shell/MainFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <QWebEngineView>
#include <cstdlib>
#include <memory>
#include <string>

#include "boardsim/support/BoardSim.h"
#include "LocalServer.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "WebTestSupport.h"
#include "foundation/Folders.h"
#include "foundation/Para.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/UpdateControl.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/shell/BoardLink.h"
#include "orvexcode/shell/BoardWiring.h"
#include "orvexcode/shell/Commands.h"
#include "orvexcode/shell/Pendalo.h"
#include "orvexcode/shell/FmMainOfOrvexCode.h"
#include "orvexcode/terminal/FrTerminal.h"
#include "orvexcode/web/frWeb.h"

namespace {

// The main window with its commands and frames, wired as the program wires them.
struct TMainWindow {
  TMainWindow() { shell::WireBoardLink(core::TCore::Obj(), board::TSerial::Obj(), board::TUpdateControl::Obj()); }
  shell::TfmMainOfOrvexCode Window;
  shell::TCommands Commands{core::TCore::Obj().View(), shell::SerialBoardLink(), shell::TPendalo::Obj()};
  const shell::TMainFrames Frames = shell::PlaceFrames(Window, Commands);
};

// The main window with its real web view and terminal, against the simulated board: a lesson
// page's button runs its program on the board and the output reaches the terminal view.
TEST(MainFramesTest, APageButtonRunsItsProgramOnTheBoardAndTheTerminalShowsTheOutput) {
  if (const std::string why = boardsim::TBoardSim::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  foundation::TTempFolder home, flash;
  for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) ::setenv(name, home.Path().c_str(), 1);
  webtest::EnsureWebApp();
  boardsim::TBoardSim board;
  ASSERT_TRUE(board.Start(flash.Path()));
  // A board still starting when the commands connect makes them stop what runs at its start,
  // which would take the page's program with it.
  ASSERT_TRUE(board.WaitForPrompt());
  ::setenv("ORVEX_BOARD_PORT", board.Path().c_str(), 1);
  foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", "English", "-Local"}));

  TMainWindow main;
  shell::TfmMainOfOrvexCode& window = main.Window;
  const shell::TMainFrames& frames = main.Frames;
  window.show();

  // The connect button of a page names no port: the board is found.
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"OrvexCodeConnect"})j");
  ASSERT_TRUE(webtest::WaitFor([] { return board::TSerial::Obj().Connected(); }));

  // Pages write a line break inside one argument as the two characters "\n". Only pages of the
  // program folder reach App.
  const foundation::TTempFolder pages(foundation::AppFolder());
  webtest::WriteFile(pages / "lesson.html", R"html(<html><head><meta charset="utf-8"><title>lesson</title>
<script>var code = "print('say \"hi\" 안녕')" + "\\n" + "print(6*7)";</script></head>
<body><button id="run" onclick="App.run_code(code)">Run</button></body></html>)html");
  main.Commands.Web().GoURL("file://" + pages / "lesson.html");
  ASSERT_TRUE(webtest::WaitFor([&] {
    return webtest::RunScript(*frames.Web->Chromium()->page(), "!!document.getElementById('run')").toBool();
  }));
  webtest::RunScript(*frames.Web->Chromium()->page(), "document.getElementById('run').click()");
  EXPECT_TRUE(webtest::WaitFor([&] {
    const std::string text = frames.Terminal->Text();
    return text.find("say \"hi\" 안녕") != std::string::npos && text.find("42") != std::string::npos;
  }, 20000)) << frames.Terminal->Text();

  // A line typed into the input line runs at the board's prompt.
  QTest::keyClicks(frames.Terminal->edMsg(), "print(7*191)");
  QTest::keyClick(frames.Terminal->edMsg(), Qt::Key_Return);
  EXPECT_TRUE(webtest::WaitFor([&] { return frames.Terminal->Text().find("1337") != std::string::npos; }, 10000))
      << frames.Terminal->Text();

  // "Stop" ends an endless loop, and the board takes the next program.
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"RunCode","Source":"while True:\\n    pass"})j");
  QTest::qWait(500);
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"Stop"})j");
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"RunCode","Source":"print('after', 5*5)"})j");
  EXPECT_TRUE(webtest::WaitFor([&] { return frames.Terminal->Text().find("after 25") != std::string::npos; }, 15000))
      << frames.Terminal->Text();
  board::TSerial::Obj().Close();
}

// Run with no board: the page's hint and the terminal say what to do, and the indicator says that
// no board is connected. Once a board is plugged in, Run finds it, connects and runs.
TEST(MainFramesTest, RunWithoutABoardSaysWhatToDoAndConnectsFirstOnceABoardIsThere) {
  if (const std::string why = boardsim::TBoardSim::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  foundation::TTempFolder home, flash;
  for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) ::setenv(name, home.Path().c_str(), 1);
  ::unsetenv("ORVEX_BOARD_PORT");
  webtest::EnsureWebApp();
  foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", "English", "-Local"}));
  TMainWindow main;
  const shell::TMainFrames& frames = main.Frames;
  main.Window.show();
  // The first page (the 404 page here, with no lessons in this folder) comes before ours.
  ASSERT_TRUE(webtest::WaitFor([&] { return frames.Web->Chromium()->url().toString().contains(".html"); }));
  ASSERT_FALSE(board::TSerial::Obj().Connected());
  const std::string notConnected = frames.Terminal->lbBoard()->text().toStdString();

  // A lesson page as the program folder has them: its run button, its hint, the shared script.
  const foundation::TTempFolder pages(foundation::AppFolder());
  webtest::WriteFile(pages / "site.js", webtest::ReadFile(ORVEX_SHELL_TEST_DIR "/../../../content/common/js/site.js"));
  webtest::WriteFile(pages / "lesson.html", R"html(<html lang="en"><head><meta charset="utf-8"><script src="site.js"></script></head>
<body><div class="code-box"><pre>print(6*7)</pre><button class="run-button">Run</button><span class="hint"></span></div></body></html>)html");
  main.Commands.Web().GoURL("file://" + pages / "lesson.html");
  auto* page = frames.Web->Chromium()->page();
  ASSERT_TRUE(webtest::WaitFor([&] { return webtest::RunScript(*page, "typeof window.board_notice").toString() == "function"; }));
  auto hint = [&] { return webtest::RunScript(*page, "document.querySelector('.hint').textContent").toString().toStdString(); };
  webtest::RunScript(*page, "document.querySelector('.run-button').click()");
  ASSERT_TRUE(webtest::WaitFor([&] { return !hint().empty() && frames.Terminal->Text().find(hint()) != std::string::npos && hint() != "Sent to the board. Look at the terminal below."; }))
      << hint() << "\n" << frames.Terminal->Text();
  EXPECT_EQ(webtest::RunScript(*page, "document.querySelector('.hint').className").toString(), "hint warning");
  EXPECT_FALSE(board::TSerial::Obj().Connected());

  // The board plugged in: the same button connects first, then runs.
  boardsim::TBoardSim board;
  ASSERT_TRUE(board.Start(flash.Path()));
  ASSERT_TRUE(board.WaitForPrompt());
  ::setenv("ORVEX_BOARD_PORT", board.Path().c_str(), 1);
  webtest::RunScript(*page, "document.querySelector('.run-button').click()");
  EXPECT_TRUE(webtest::WaitFor([&] { return frames.Terminal->Text().find("42") != std::string::npos; }, 20000))
      << frames.Terminal->Text();
  EXPECT_TRUE(board::TSerial::Obj().Connected());
  EXPECT_NE(frames.Terminal->lbBoard()->text().toStdString(), notConnected);
  board::TSerial::Obj().Close();
  ::unsetenv("ORVEX_BOARD_PORT");
}

// The learning site's login page posts to its answer page; the window's web view hands the answer
// to the login state and goes home with the user's values, or back to the login page.
TEST(MainFramesTest, TheSitesLoginAnswerTakesTheStudentHomeOrBackToTheLoginPage) {
  foundation::TTempFolder home;
  for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) ::setenv(name, home.Path().c_str(), 1);
  webtest::EnsureWebApp();
  foundation::TLocalServer site(ORVEX_SHELL_TEST_DIR "/login_server.py");
  ASSERT_NE(site.Port(), 0);
  foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", "English", "-Local"}));
  TMainWindow main;
  shell::TfmMainOfOrvexCode& window = main.Window;
  const shell::TMainFrames& frames = main.Frames;
  std::vector<std::string> notices;
  window.OnInform = [&](const QString& AText) { notices.push_back(AText.toStdString()); };
  window.show();
  ASSERT_TRUE(webtest::WaitFor([&] { return frames.Web->Chromium()->url().toString().contains(".html"); }));

  const std::string app = foundation::AppFolder();
  const std::string user = "kim #1 김";
  struct {
    const char* Description;
    const char* Product;
    std::string User;
    const char* Password;
    bool Logined;
    std::string Lands;  // the address the window goes to, as traced
    bool Notice;
  } cases[] = {
      {"an answer of garbage counts as no login", "OrvexCode", "garbage", "secret", false,
       "GoLogin - " + app + "OrvexCode/Select/login-Korea.html?gcodes=&user_id=", false},
      {"a wrong password goes back to the login page", "OrvexCode", "kim", "wrong", false,
       "GoLogin - " + app + "OrvexCode/Select/login-Korea.html?gcodes=&user_id=", false},
      {"a student goes home with the codes and the user's name", "OrvexCode", user, "secret", true,
       "GoHome - " + app + "OrvexCode/English/index.html?gcodes=G7%20A&user_id=kim%20%231%20%EA%B9%80", false},
      {"a teacher product with level 2 is told and sent back", "OrvexCodeTeacher", "teacher", "secret", true,
       "GoLogin - " + app + "OrvexCodeTeacher/Select/login-Korea.html?gcodes=G7%20A&user_id=teacher", true},
  };
  for (const auto& c : cases) {
    core::SetProductName(c.Product);
    notices.clear();
    main.Commands.Web().GoURL(site.Base() + "/login.html");
    auto* page = frames.Web->Chromium()->page();
    ASSERT_TRUE(webtest::WaitFor([&] {
      return page->url().toString().contains("login.html") && webtest::RunScript(*page, "!!document.getElementById('go')").toBool();
    })) << c.Description;
    foundation::TTraceCapture trace;
    webtest::RunScript(*page, QString("document.getElementById('id').value = %1; document.getElementById('pw').value = '%2';"
                                      "document.getElementById('go').click()")
                                  .arg(QString::fromStdString("'" + c.User + "'"), c.Password));
    const std::string going = c.Lands.substr(0, c.Lands.find(" - ") + 3);
    ASSERT_TRUE(webtest::WaitFor([&] { return !trace.Matching(going).empty(); })) << c.Description;
    EXPECT_EQ(trace.Matching(c.Lands).size(), 1u) << c.Description << "\n" << trace.Matching(going)[0];
    EXPECT_EQ(trace.Matching("SetLoginResult: ").size(), 1u) << c.Description << ": the answer is traced";
    EXPECT_EQ(shell::TPendalo::Obj().IsLogined(), c.Logined) << c.Description;
    if (!c.Logined) {
      EXPECT_EQ(shell::TPendalo::Obj().UserID(), "") << c.Description;
      EXPECT_EQ(shell::TPendalo::Obj().Codes(), "") << c.Description;
    }
    webtest::WaitFor([] { return false; }, 200);
    ASSERT_EQ(notices.size(), c.Notice ? 1u : 0u) << c.Description;
    if (c.Notice) {
      EXPECT_NE(notices[0].find("학생용 버전을 사용하세요"), std::string::npos) << notices[0];
    }
  }
  EXPECT_EQ(shell::TPendalo::Obj().UserLevel(), "2");
  shell::TPendalo::Obj().Logout();
  core::SetProductName("OrvexCode");
}

TEST(MainFramesTest, APageLoadsOnceAndClosingEndsWithinAboutASecond) {
  foundation::TTempFolder home;
  for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) ::setenv(name, home.Path().c_str(), 1);
  webtest::EnsureWebApp();
  foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", "English", "-Local"}));
  auto main = std::make_unique<TMainWindow>();
  shell::TfmMainOfOrvexCode* window = &main->Window;
  const shell::TMainFrames frames = main->Frames;
  webtest::WriteFile(home / "page.html", "<html><body>page</body></html>");
  window->show();
  // Shown, the view goes to its home page first (missing here: the 404 page follows).
  ASSERT_TRUE(webtest::WaitFor([&] { return frames.Web->Chromium()->url().toString().contains("404.html"); }));
  // A page's request to load another page loads it once, though the commands and the web view both
  // take the request: a second load would make "back" return to the same page.
  foundation::TTraceCapture trace;
  core::TCore::Obj().View().sp_LoadURL("file://" + home / "page.html");
  ASSERT_TRUE(webtest::WaitFor([&] {
    return webtest::RunScript(*frames.Web->Chromium()->page(), "document.body.textContent").toString() == "page";
  }));
  EXPECT_EQ(trace.Matching("GoURL - file://" + home / "page.html").size(), 1u);

  QElapsedTimer clock;
  clock.start();
  QTimer::singleShot(0, window, [&] { window->close(); });
  QApplication::exec();
  main.reset();
  EXPECT_LT(clock.elapsed(), 1500) << "the loop ends one second after the close, and the windows go at once";
  EXPECT_TRUE(core::TCore::Obj().IsFinalized());
}

}  // namespace
