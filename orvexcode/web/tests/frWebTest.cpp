// The web view frame in the real engine: addresses it loads, where leaving navigations go, failed
// pages, the login answer, and what it looks like.
#include "orvexcode/web/frWeb.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "TempFolder.h"
#include "WebTestSupport.h"
#include "foundation/Folders.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace {

using webtest::RunScript;
using webtest::WaitFor;

// A stand-in program that writes its arguments, one a line, into AOutput.
void WriteStandIn(const std::string& AProgram, const std::string& AOutput) {
  // The script writes to a .part file and then renames it, so a test waiting for the output file
  // to exist never reads a half-written file.
  webtest::WriteFile(AProgram, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + AOutput + ".part\nmv " +
                                   AOutput + ".part " + AOutput + "\n");
  // Made executable so that it can be run by name.
  chmod(AProgram.c_str(), 0755);
}

class frWebTest : public ::testing::Test {
 protected:
  // Each test starts from the same global settings, because several tests change them (free
  // version, product name).
  void SetUp() override {
    webtest::EnsureWebApp();
    core::SetProductName("OrvexCode");
    core::SetCountry("Select", "English");
    core::SetUseLocalContent(true);
    core::SetFreeVersion(false);
    FFrame = std::make_unique<web::TfrWeb>();
    FFrame->resize(800, 600);
    // The frame is shown so that mouse clicks and grab() reach a drawn widget.
    FFrame->show();
  }
  void TearDown() override {
    FFrame.reset();
    // The settings file is removed after each test so that the next one starts without it.
    std::filesystem::remove(core::SettingsFileName());
  }
  // The engine page's own address, checked separately from the frame's CurrentURL().
  std::string PageURL() const { return FFrame->Chromium()->page()->url().toString().toStdString(); }
  bool Show(const std::string& AFile) {
    return webtest::LoadAndWait(*FFrame->Chromium()->page(), QString::fromStdString("file://" + AFile));
  }

  // Inside the program folder: only its pages get App and open pop-ups.
  foundation::TTempFolder FFolder{foundation::AppFolder()};
  // Lives as long as the test and collects the messages the frame puts on the bus.
  webtest::TBusRecorder FBus;
  std::unique_ptr<web::TfrWeb> FFrame;
};

TEST_F(frWebTest, PrepareShowsTheHomePageAndTheClickedButtonReachesTheBus) {
  // With the free version set, Prepare is expected to open free.html in the English lesson folder.
  const std::string lessons = foundation::AppFolder() + "OrvexCode/English/";
  webtest::WriteFile(lessons + "free.html",
                     "<html><body style='margin:0'><button id='run' style='width:400px;height:200px;font-size:40px' "
                     "onclick=\"App.run_code('print(1)')\">Run</button></body></html>");
  core::SetFreeVersion(true);
  FFrame->Prepare();
  // Prepare loads asynchronously, so the test first waits for the address and then for the
  // document to be complete before clicking.
  ASSERT_TRUE(WaitFor([&] { return PageURL().find("free.html") != std::string::npos; }));
  ASSERT_TRUE(WaitFor([&] { return RunScript(*FFrame->Chromium()->page(), "document.readyState").toString() == "complete"; }));
  EXPECT_EQ(FFrame->CurrentURL(), lessons + "free.html");

  // A real mouse click where the button is drawn.
  QWidget* target = FFrame->Chromium()->focusProxy();
  ASSERT_NE(target, nullptr);
  // The point (100, 50) lies inside the 400x200 button at the page's top-left corner, because the
  // body has no margin. Its onclick calls App.run_code, which must reach the bus as RunCode with
  // Source print(1).
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(100, 50));
  ASSERT_TRUE(WaitFor([&] { return !FBus.Of("RunCode").empty(); }));
  EXPECT_EQ(FBus.Of("RunCode")[0].GetValues("Source"), "print(1)");
  // Files written into the shared program folder are removed by hand.
  std::filesystem::remove_all(foundation::AppFolder() + "OrvexCode/English");
}

TEST_F(frWebTest, RefreshKeepsThePageInViewAfterTheStudentFollowedALink) {
  // The program loaded the first lesson; the student clicked through to the second, as closing the
  // block window (which refreshes) happens in the middle of a lesson.
  // A folder of this test's own: other tests of the program folder come and go in parallel.
  const std::string& lessons = FFolder.Path();
  webtest::WriteFile(lessons + "unit1.html",
                     "<html><body style='margin:0'><a id='next' href='unit2.html?from=1' style='display:block;"
                     "width:400px;height:200px;font-size:40px'>Next</a></body></html>");
  webtest::WriteFile(lessons + "unit2.html", "<html><body><p id='here'>Lesson 2</p></body></html>");
  FFrame->GoURL("file://" + lessons + "unit1.html");
  ASSERT_TRUE(WaitFor([&] { return PageURL().find("unit1.html") != std::string::npos; })) << PageURL();
  ASSERT_TRUE(WaitFor([&] { return RunScript(*FFrame->Chromium()->page(), "document.readyState").toString() == "complete"; }));
  // The same point lies inside the 400x200 link, which leads to unit2.html?from=1.
  QTest::mouseClick(FFrame->Chromium()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 50));
  ASSERT_TRUE(WaitFor([&] { return PageURL().find("unit2.html") != std::string::npos; }));
  ASSERT_TRUE(WaitFor([&] { return RunScript(*FFrame->Chromium()->page(), "document.readyState").toString() == "complete"; }));
  // The mark is set on the current document so the wait after the refresh can tell a new document
  // from the old one; the trailing true gives the script a value.
  RunScript(*FFrame->Chromium()->page(), "window.reloaded = false; true");

  FFrame->RefreshContent();
  // A load is a new document: the mark set on the old one is gone, and the address is the lesson
  // in view with its query, not the first lesson the program loaded.
  ASSERT_TRUE(WaitFor([&] { return RunScript(*FFrame->Chromium()->page(), "typeof window.reloaded").toString() == "undefined"; }));
  ASSERT_TRUE(WaitFor([&] { return RunScript(*FFrame->Chromium()->page(), "document.readyState").toString() == "complete"; }));
  EXPECT_EQ(PageURL(), "file://" + lessons + "unit2.html?from=1");
  EXPECT_EQ(FFrame->CurrentURL(), "file://" + lessons + "unit2.html?from=1");
}

TEST_F(frWebTest, ComposesHomeLoginAndLevelAddresses) {
  // The site callbacks supply the query values: Codes becomes gcodes and UserID becomes user_id.
  FFrame->LearningSite.Codes = [] { return std::string("G7"); };
  FFrame->LearningSite.UserID = [] { return std::string("kim"); };
  const std::string root = foundation::AppFolder();
  FFrame->GoHome();
  // The home address uses the language folder (English), while login uses the country folder
  // (Select).
  EXPECT_EQ(FFrame->CurrentURL(), root + "OrvexCode/English/index.html?gcodes=G7&user_id=kim");
  FFrame->GoLogin();
  EXPECT_EQ(FFrame->CurrentURL(), root + "OrvexCode/Select/login-Select.html?gcodes=G7&user_id=kim");
  FFrame->GoLevel("3");
  // A level address carries only gcode, not the site values.
  EXPECT_EQ(FFrame->CurrentURL(), root + "OrvexCode/Select/list-Select.html?gcode=3");
  core::SetFreeVersion(true);
  FFrame->GoLogin();
  // In the free version, login leads to free.html without a query.
  EXPECT_EQ(FFrame->CurrentURL(), root + "OrvexCode/English/free.html");
  // With browsing disabled, neither GoURL nor GoHome moves the frame away from free.html.
  FFrame->SetDisableBrowsing(true);
  FFrame->GoURL("./unit1");
  FFrame->GoHome();
  EXPECT_EQ(FFrame->CurrentURL(), root + "OrvexCode/English/free.html") << "browsing switched off";
}

// The site's values go into the addresses as query values: a name holding "&", "#", "=", blanks or
// Korean text must come back whole from the page's query, and must not cut the address short.
TEST_F(frWebTest, UserValuesStayWholeInTheHomeAndLoginAddresses) {
  // Each case gives raw site values and their expected percent-encoded forms.
  struct {
    const char* Description;
    const char* UserID;
    const char* Codes;
    const char* EncodedUser;
    const char* EncodedCodes;
  } cases[] = {
      {"plain values stay as they are", "kim-01_a.b~", "G7", "kim-01_a.b~", "G7"},
      {"an ampersand would start another item", "kim&admin=1", "A&B", "kim%26admin%3D1", "A%26B"},
      {"a number sign would start the fragment", "lee#2", "C#", "lee%232", "C%23"},
      {"blanks and a plus sign", "park ji+", "A B", "park%20ji%2B", "A%20B"},
      {"Korean text as UTF-8", "김철수", "과학", "%EA%B9%80%EC%B2%A0%EC%88%98", "%EA%B3%BC%ED%95%99"},
  };
  const std::string root = foundation::AppFolder();
  for (const auto& c : cases) {
    // The lambdas capture c by reference and are replaced in every round before they are used.
    FFrame->LearningSite.Codes = [&] { return std::string(c.Codes); };
    FFrame->LearningSite.UserID = [&] { return std::string(c.UserID); };
    FFrame->GoHome();
    // For example, the second case gives gcodes=A%26B: any & or = inside a value is encoded, so
    // the page still sees exactly two query items.
    EXPECT_EQ(FFrame->CurrentURL(), root + "OrvexCode/English/index.html?gcodes=" + c.EncodedCodes +
                                        "&user_id=" + c.EncodedUser)
        << c.Description;
    FFrame->GoLogin();
    EXPECT_EQ(FFrame->CurrentURL(), root + "OrvexCode/Select/login-Select.html?gcodes=" + c.EncodedCodes +
                                        "&user_id=" + c.EncodedUser)
        << c.Description;
  }
  // The page itself reads the values back unchanged (the bundled home page, or one made for the test).
  const std::string home = root + "OrvexCode/English/index.html";
  // Only a home page that the test made is removed at the end; a bundled one is left alone.
  const bool madeHome = !std::filesystem::exists(home);
  if (madeHome) webtest::WriteFile(home, "<html><body>home</body></html>");
  FFrame->LearningSite.Codes = [] { return std::string("A&B #1"); };
  FFrame->LearningSite.UserID = [] { return std::string("김 & lee#2"); };
  FFrame->GoHome();
  // The address check makes sure the readiness answer comes from the home page and not from the
  // page shown before.
  ASSERT_TRUE(WaitFor([&] {
    return PageURL().find("index.html?") != std::string::npos &&
           RunScript(*FFrame->Chromium()->page(), "document.readyState").toString() == "complete";
  }));
  // URLSearchParams decodes the query the way a page would, so matching values show that the
  // encoding round-trips. A raw '+' would decode to a blank, which is why the table expects %2B.
  EXPECT_EQ(RunScript(*FFrame->Chromium()->page(), "new URLSearchParams(location.search).get('user_id')").toString(),
            QString::fromUtf8("김 & lee#2"));
  EXPECT_EQ(RunScript(*FFrame->Chromium()->page(), "new URLSearchParams(location.search).get('gcodes')").toString(),
            QStringLiteral("A&B #1"));
  FFrame->GoLevel("2&x=1");
  // The level is encoded as well: & and = become %26 and %3D, so no x item appears.
  EXPECT_EQ(FFrame->CurrentURL(), root + "OrvexCode/Select/list-Select.html?gcode=2%26x%3D1");
  if (madeHome) std::filesystem::remove(home);
}

TEST_F(frWebTest, DownloadsAndOtherSitesLeaveThePageWhereItWas) {
  // The program folder's downloader and xdg-open on the path are stand-ins that note their arguments.
  const std::string downloader = foundation::AppFolder() + "downloader";
  const bool hadDownloader = std::filesystem::exists(downloader);
  // A downloader already in the program folder is set aside and put back at the end.
  if (hadDownloader) std::filesystem::rename(downloader, downloader + ".kept");
  WriteStandIn(downloader, FFolder / "downloader.args");
  // A script named xdg-open in FFolder/bin; putting that folder first on PATH makes it the one
  // found.
  WriteStandIn(FFolder / "bin/xdg-open", FFolder / "xdg-open.args");
  const std::string path = std::getenv("PATH");
  setenv("PATH", (FFolder / "bin:" + path).c_str(), 1);

  // Three links: an archive inside the program folder, an external https address, and a link with
  // a named target.
  webtest::WriteFile(FFolder / "links.html",
                     "<html><body><a id='zip' href='kits/My Lesson Pack.zip'>zip</a>"
                     "<a id='site' href='https://www.orvexit.com/board/list.asp?id=1'>site</a>"
                     "<a id='pop' href='popup.html' target='LessonHelp'>pop</a></body></html>");
  ASSERT_TRUE(Show(FFolder / "links.html"));
  auto* page = FFrame->Chromium()->page();
  RunScript(*page, "document.getElementById('zip').click()");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(FFolder / "downloader.args"); }));
  // The downloader gets the archive as a file URL, with its blanks percent-encoded.
  EXPECT_EQ(webtest::ReadFile(FFolder / "downloader.args"), "file://" + FFolder.Path() + "kits/My%20Lesson%20Pack.zip\n");
  RunScript(*page, "document.getElementById('site').click()");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(FFolder / "xdg-open.args"); }));
  // An external address is passed to xdg-open exactly as written.
  EXPECT_EQ(webtest::ReadFile(FFolder / "xdg-open.args"), "https://www.orvexit.com/board/list.asp?id=1\n");
  RunScript(*page, "document.getElementById('pop').click()");
  // A named target does not navigate this frame; it reaches the bus as ShowWeb, titled with the
  // target name.
  EXPECT_TRUE(WaitFor([&] { return !FBus.Of("ShowWeb").empty(); }));
  EXPECT_EQ(FBus.Of("ShowWeb")[0].GetValues("URL"), "file://" + FFolder.Path() + "popup.html");
  EXPECT_EQ(FBus.Of("ShowWeb")[0].GetValues("Title"), "LessonHelp") << "titled with the target name";
  // A relative window.open address resolves against the page's folder; the blank stays unencoded
  // in the URL sent on the bus.
  RunScript(*page, "window.open('help page.html', 'HelpWindow')");
  EXPECT_TRUE(WaitFor([&] { return FBus.Of("ShowWeb").size() == 2; }));
  EXPECT_EQ(FBus.Of("ShowWeb").back().GetValues("Title"), "HelpWindow");
  EXPECT_EQ(FBus.Of("ShowWeb").back().GetValues("URL"), "file://" + FFolder.Path() + "help page.html");
  // Removed so that the next wait sees a new file written by xdg-open.
  std::filesystem::remove(FFolder / "xdg-open.args");
  // A pop-up to an external site goes to xdg-open rather than ShowWeb, so the ShowWeb count stays
  // at 2.
  RunScript(*page, "window.open('https://www.orvexit.com/notice.asp', 'Notice')");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(FFolder / "xdg-open.args"); }));
  EXPECT_EQ(webtest::ReadFile(FFolder / "xdg-open.args"), "https://www.orvexit.com/notice.asp\n") << "a pop-up of the site";
  EXPECT_EQ(FBus.Of("ShowWeb").size(), 2u);

  // A fixed 300 ms wait gives any late navigation time to happen before the address is checked.
  webtest::WaitFor([] { return false; }, 300);
  EXPECT_EQ(PageURL(), "file://" + FFolder.Path() + "links.html") << "the page stays";
  EXPECT_TRUE(FBus.Of("LoadURL").empty()) << "a cancelled navigation is no failed page";
  setenv("PATH", path.c_str(), 1);
  std::filesystem::remove(downloader);
  if (hadDownloader) std::filesystem::rename(downloader + ".kept", downloader);
}

TEST_F(frWebTest, AFailedLessonPageLeadsTo404AndOtherFailuresDoNot) {
  const std::string common = foundation::AppFolder() + "common/";
  const bool had404 = std::filesystem::exists(common + "404.html");
  // A 404 page is made only when the program folder has none, and in that case it is removed at
  // the end.
  if (!had404) webtest::WriteFile(common + "404.html", "<html><body>not here</body></html>");
  // A relative lesson address that does not exist: the frame sends LoadURL with 404.html and then
  // shows common/404.html.
  FFrame->GoURL("./no_such_lesson");
  ASSERT_TRUE(WaitFor([&] { return !FBus.Of("LoadURL").empty(); }));
  EXPECT_EQ(FBus.Of("LoadURL")[0].GetValues("URL"), "404.html");
  EXPECT_TRUE(WaitFor([&] { return PageURL().find("common/404.html") != std::string::npos; })) << "the frame's own handler";

  FBus.Messages.clear();
  // An absolute file address that fails must not lead to 404; the fixed 1.5 s wait gives a LoadURL
  // message time to appear before checking that none did.
  FFrame->GoURL("file:///nowhere/unit1.html");
  WaitFor([] { return false; }, 1500);
  EXPECT_TRUE(FBus.Of("LoadURL").empty());
  if (!had404) std::filesystem::remove(common + "404.html");
}

TEST_F(frWebTest, TheLoginAnswerDecidesBetweenHomeAndLogin) {
  // Each case sets the product, the login state and the user level, then names the page the frame
  // must land on and whether a notice is sent.
  struct {
    const char* Description;
    const char* Product;
    bool Logined;
    const char* Level;
    const char* Lands;
    bool Notice;
  } cases[] = {
      {"a student product goes home", "OrvexCode", true, "2", "index.html", false},
      {"a teacher product with level 3 goes home", "OrvexCodeTeacher", true, "3", "index.html", false},
      {"a teacher product with level 6 goes home", "OrvexCodeTeacher", true, "6", "index.html", false},
      {"a teacher product with level 2 is told and sent back", "OrvexCodeTeacher", true, "2", "login-Select.html", true},
      {"no login goes back to the login page", "OrvexCode", false, "", "login-Select.html", false},
  };
  // Named so that a file address is shown as a page rather than offered as a download.
  webtest::WriteFile(FFolder / "ex_login_result.asp.html", "<html><body>RESULT=OK</body></html>");
  const std::string product = foundation::AppFolder() + "OrvexCode/";
  // Both landing pages exist so that the redirect after the login answer can load.
  webtest::WriteFile(product + "English/index.html", "<html><body>home</body></html>");
  webtest::WriteFile(product + "Select/login-Select.html", "<html><body>login</body></html>");
  for (const auto& c : cases) {
    core::SetProductName(c.Product);
    std::string source;
    // Keeps the page source that the frame hands to the site, so the test can check that the
    // result page's text got through.
    FFrame->LearningSite.SetLoginResult = [&](const std::string& ASource) { source = ASource; };
    FFrame->LearningSite.IsLogined = [&] { return c.Logined; };
    FFrame->LearningSite.UserLevel = [&] { return std::string(c.Level); };
    FBus.Messages.clear();
    // The login result page is loaded; the frame then moves to home or login as the case says.
    ASSERT_TRUE(Show(FFolder / "ex_login_result.asp.html")) << c.Description;
    ASSERT_TRUE(WaitFor([&] { return PageURL().find(c.Lands) != std::string::npos; })) << c.Description;
    // The landing page must finish loading so that it does not overlap the next round's load.
    WaitFor([&] { return !FFrame->Chromium()->page()->isLoading(); });
    EXPECT_NE(source.find("RESULT=OK"), std::string::npos) << c.Description;
    // A short wait gives a late SystemMessage time to arrive before the messages are counted.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(FBus.Of("SystemMessage").size(), c.Notice ? 1u : 0u) << c.Description;
    if (c.Notice) {
      // Only the teacher case with level 2 gets the notice, and its text must match exactly,
      // including the CRLF line break.
      EXPECT_EQ(FBus.Of("SystemMessage")[0].GetValues("Msg"), "사용자 래밸이 맞지 않습니다.\r\n학생용 버전을 사용하세요.");
    }
  }
  std::filesystem::remove_all(product + "English");
  std::filesystem::remove_all(product + "Select");
}

TEST_F(frWebTest, BusMessagesLoadAndRunScript) {
  webtest::WriteFile(FFolder / "a.html", "<html><body>a</body></html>");
  // Sent as a bus message through the core view rather than as a call on the frame.
  core::TCore::Obj().View().sp_LoadURL("file://" + (FFolder / "a.html"));
  ASSERT_TRUE(WaitFor([&] { return PageURL().find("a.html") != std::string::npos; }));
  ASSERT_TRUE(WaitFor([&] { return RunScript(*FFrame->Chromium()->page(), "document.readyState").toString() == "complete"; }));
  // The script runs in the loaded page; the title change shows that it ran.
  core::TCore::Obj().View().sp_SystemRunJS("document.title = 'ran'");
  EXPECT_TRUE(WaitFor([&] { return FFrame->Chromium()->page()->title() == "ran"; }));
}

TEST_F(frWebTest, HiddenScrollBarsStayHiddenOnEveryPage) {
  webtest::WriteFile(FFolder / "long.html", "<html><body style='height:5000px'>long</body></html>");
  // Set once; the loop loads the page twice to show that the setting is applied again on every
  // load, not only the first.
  FFrame->SetHideScrollBar(true);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Show(FFolder / "long.html"));
    EXPECT_TRUE(WaitFor([&] {
      // Checked through the root element's inline overflow style.
      return RunScript(*FFrame->Chromium()->page(), "document.documentElement.style.overflow").toString() == "hidden";
    })) << "load " << i;
  }
}

TEST_F(frWebTest, Screenshot) {
  webtest::WriteFile(FFolder / "look.html",
                     "<html><body style='font-family:sans-serif;padding:24px'><h1>Lesson 1: 불 켜기</h1>"
                     "<pre id='v' style='background:#eef;padding:12px'></pre>"
                     "<script>document.getElementById('v').textContent = 'App.version() = ' + App.version();</script>"
                     "</body></html>");
  ASSERT_TRUE(Show(FFolder / "look.html"));
  // Gives the page's inline script, which calls App.version(), time to run and paint.
  WaitFor([] { return false; }, 500);
  const QImage image = FFrame->grab().toImage();
  const char* out = std::getenv("ORVEX_WEB_SCREENSHOT");
  // The image is saved only when ORVEX_WEB_SCREENSHOT names a file.
  if (out) image.save(out);
  // Not blank: the heading's dark text is there.
  int dark = 0;
  // Every second pixel in each direction is sampled and those with gray below 80 are counted; more
  // than 50 means the heading was drawn.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) dark += qGray(image.pixel(x, y)) < 80;
  EXPECT_GT(dark, 50);
}

}  // namespace
