// Only our own documents reach App: pages of the program folder and of the configured content
// servers. Foreign documents (another site at the top, or a foreign frame inside one of our pages)
// get no App, no answer on the channel and no pop-up, checked in the real engine against a local
// web server standing in for the foreign site.
#include "orvexcode/web/PageTrust.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineView>
#include <filesystem>

#include "LocalServer.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "WebTestSupport.h"
#include "foundation/Folders.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/Para.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/frWeb.h"

namespace {

namespace fs = std::filesystem;
using webtest::RunScript;
using webtest::WaitFor;

// Both servers run the same page-serving script. The foreign one serves the folder holding
// attack.html, and the content one serves the temporary folder FServed that the tests fill.
constexpr const char* kPageServer = ORVEX_WEB_TEST_DIR "/page_server.py";
constexpr const char* kForeignSite = ORVEX_WEB_TEST_DIR "/foreign";

class PageTrustTest : public ::testing::Test {
 protected:
  // Content1 is written before LoadSettings, so the local server becomes a configured content
  // server. With country Select and local content on, pages still come from the program folder
  // until a test switches country.
  void SetUp() override {
    webtest::EnsureWebApp();
    ASSERT_NE(FForeign.Port(), 0);
    ASSERT_NE(FContentServer.Port(), 0);
    // The content server of Korea is the local stand-in; the foreign site is the same host on
    // another port, which must not count as the same origin.
    webtest::WriteFile(core::SettingsFileName(), "[Servers]\nContent1=" + FContentServer.Base() + "/\n");
    foundation::SetPara(foundation::TPara(std::vector<std::string>{}));
    core::LoadSettings();
    core::SetProductName("OrvexCode");
    core::SetCountry("Select", "English");
    core::SetUseLocalContent(true);
    // The whole TfrWeb takes part, so its pop-up handling and App setup are exercised, not only a
    // bare page.
    FFrame = std::make_unique<web::TfrWeb>();
    FFrame->resize(800, 600);
    FFrame->show();
    // The slot is emptied so ExpectNoEffect can tell whether a foreign document managed to write
    // to it.
    foundation::TNamedShareMemory::Write("trust.test.slot", "");
  }
  void TearDown() override {
    FFrame.reset();
    fs::remove(core::SettingsFileName());
  }

  QWebEnginePage& Page() { return *FFrame->Chromium()->page(); }
  // After the load reports done, the page's scripts and frames may still be running, so Show also
  // waits for readyState "complete".
  bool Show(const std::string& AAddress) {
    return webtest::LoadAndWait(Page(), QString::fromStdString(AAddress)) &&
           WaitFor([&] { return RunScript(Page(), "document.readyState").toString() == "complete"; });
  }
  // A page of ours that embeds the foreign attack page and keeps what it reports.
  std::string EmbeddingPage(const std::string& AName) {
    // Every postMessage the page receives is kept in window.reports, and attack.html uses this
    // channel to send what App and the channel gave it.
    webtest::WriteFile(FPages / AName,
                       "<html><body><script>window.reports = [];"
                       "addEventListener('message', function (e) { window.reports.push(e.data); });</script>"
                       "<iframe src='" + FForeign.Base() + "/attack.html'></iframe></body></html>");
    return FPages / AName;
  }
  // The foreign document's report: App's type and the channel's answers to every call it tried.
  static void ExpectNothingAnswered(const QString& AReport) {
    const QJsonObject report = QJsonDocument::fromJson(AReport.toUtf8()).object();
    ASSERT_FALSE(report.isEmpty()) << AReport.toStdString();
    EXPECT_EQ(report.value("app").toString(), "undefined");
    const QJsonArray answers = report.value("answers").toArray();
    // Requiring all eleven answers means a report cut short, because a call threw before the rest
    // ran, fails instead of passing on fewer checks.
    EXPECT_EQ(answers.size(), 11);
    for (const auto& answer : answers) EXPECT_TRUE(answer.isNull()) << AReport.toStdString();
  }
  void ExpectNoEffect() {
    // Half a second of event loop lets any message posted by the foreign document arrive before
    // the bus and the slot are checked.
    webtest::WaitFor([] { return false; }, 500);
    EXPECT_TRUE(FBus.Messages.empty()) << FBus.Messages.front().Text();
    EXPECT_EQ(foundation::TNamedShareMemory::Read("trust.test.slot"), "");
  }

  // Members are built in declaration order, so FServed must be declared before FContentServer,
  // which is given its path.
  foundation::TLocalServer FForeign{kPageServer, {kForeignSite}};
  foundation::TTempFolder FServed;
  foundation::TLocalServer FContentServer{kPageServer, {FServed.Path()}};
  foundation::TTempFolder FPages{foundation::AppFolder()};
  webtest::TBusRecorder FBus;
  std::unique_ptr<web::TfrWeb> FFrame;
};

TEST_F(PageTrustTest, AForeignFrameInsideOurPageGetsNothing) {
  foundation::TTraceCapture trace;
  // The embedding page is a file in the program folder and holds one frame from the foreign
  // server. The test waits for the single report that frame posts.
  ASSERT_TRUE(Show("file://" + EmbeddingPage("embedding.html")));
  ASSERT_TRUE(WaitFor([&] { return RunScript(Page(), "window.reports.length").toInt() == 1; }));
  ExpectNothingAnswered(RunScript(Page(), "window.reports[0]").toString());
  ExpectNoEffect();
  // The trace shows that the refusal happened on the prompt channel for the foreign origin.
  EXPECT_FALSE(trace.Matching("TWebPage.javaScriptPrompt - no App for " + FForeign.Base()).empty());

  // The page around it keeps App: its own calls and pop-ups go through.
  EXPECT_EQ(RunScript(Page(), "App.version()").toString(), "1.9");
  // The trusted page's own requests still go through: run_cmd becomes an UploadAs message and
  // window.open becomes a ShowWeb message titled with the window name.
  RunScript(Page(), "App.run_cmd('Code=UploadAs/Filename=main.py/As=boot.py')");
  RunScript(Page(), "window.open('help.html', 'LessonHelp')");
  ASSERT_TRUE(WaitFor([&] { return !FBus.Of("UploadAs").empty() && !FBus.Of("ShowWeb").empty(); }));
  EXPECT_EQ(FBus.Of("ShowWeb").size(), 1u) << "the foreign frame's pop-up opened nothing";
  EXPECT_EQ(FBus.Of("ShowWeb")[0].GetValues("Title"), "LessonHelp");
}

TEST_F(PageTrustTest, AForeignPageAtTheTopGetsNothing) {
  foundation::TTraceCapture trace;
  // Here the foreign page is the top document, so it stores its report in window.attack instead of
  // posting it to a parent.
  ASSERT_TRUE(Show(FForeign.Base() + "/attack.html"));
  ASSERT_TRUE(WaitFor([&] { return RunScript(Page(), "typeof window.attack").toString() == "string"; }));
  ExpectNothingAnswered(RunScript(Page(), "window.attack").toString());
  ExpectNoEffect();
  // The foreign page's pop-up is refused in the frame's pop-up handling, which the trace records.
  EXPECT_FALSE(trace.Matching("ChromiumBeforePopup - refused a pop-up of a foreign page").empty());

  // Coming back to one of our pages brings App back.
  webtest::WriteFile(FPages / "lesson.html", "<html><body>lesson</body></html>");
  // Trust follows the current document, so after returning to a program-folder page App is an
  // object again.
  ASSERT_TRUE(Show("file://" + FPages / "lesson.html"));
  EXPECT_EQ(RunScript(Page(), "typeof App").toString(), "object");
}

TEST_F(PageTrustTest, AConfiguredContentServerKeepsAppButNotItsForeignFrames) {
  webtest::WriteFile(FServed / "lesson.html",
                     "<html><body><script>window.reports = [];"
                     "addEventListener('message', function (e) { window.reports.push(e.data); });"
                     "App.run_cmd('Code=FromChild/Frame=' + location.port);</script>"
                     "<iframe src='" + FForeign.Base() + "/attack.html'></iframe></body></html>");
  core::SetUseLocalContent(false);
  // With local content off and country Korea, the content server is the local server written in
  // SetUp, so its page counts as ours even though it is served over http.
  core::SetCountry("Korea", "English");
  ASSERT_TRUE(Show(FContentServer.Base() + "/lesson.html"));
  ASSERT_TRUE(WaitFor([&] { return !FBus.Of("FromChild").empty(); }));
  // The value is the content server's port, which shows the call came from the top page it served
  // and not from the foreign frame on another port.
  EXPECT_EQ(FBus.Of("FromChild")[0].GetValues("Frame"), std::to_string(FContentServer.Port()));
  ASSERT_TRUE(WaitFor([&] { return RunScript(Page(), "window.reports.length").toInt() == 1; }));
  ExpectNothingAnswered(RunScript(Page(), "window.reports[0]").toString());
  // Only that one message reached the bus, so a foreign frame inside a trusted web page gets
  // nothing either.
  EXPECT_EQ(FBus.Messages.size(), 1u) << "only the content server's own call";
}

// This test runs without the engine. It calls IsTrustedPage and IsTrustedCaller directly against
// settings with two content servers and one extra trusted origin.
TEST(PageTrust, OurDocumentsAreTheProgramFoldersPagesAndTheContentServersOrigins) {
  webtest::WriteFile(core::SettingsFileName(),
                     "[Servers]\nContent1=http://content.example.org/\nContent2=http://127.0.0.1:8081/base/\n"
                     "[Web]\nTrustedOrigins=https://login.example.org\n");
  foundation::SetPara(foundation::TPara(std::vector<std::string>{}));
  core::LoadSettings();
  foundation::TTempFolder outside;
  foundation::TTempFolder inside(foundation::AppFolder());
  webtest::WriteFile(outside / "page.html", "outside");
  webtest::WriteFile(inside / "page.html", "inside");
  // The link lies inside the program folder but points outside it, so a page reached through it
  // must be judged by its real location.
  fs::create_directory_symlink(outside.Path(), inside / "link");
  const std::string app = foundation::AppFolder();
  auto file = [](const std::string& APath) { return QUrl::fromLocalFile(QString::fromStdString(APath)); };
  struct {
    const char* Description;
    QUrl Page;
    bool Expected;
  } pages[] = {
      {"a page of the program folder", file(inside / "page.html"), true},
      {"a lesson page with its query", QUrl(QString::fromStdString("file://" + app + "OrvexCode/English/index.html?gcodes=1")), true},
      {"a page outside it", file(outside / "page.html"), false},
      {"a step out of the program folder", file(inside / "../../page.html"), false},
      {"a link inside that leads outside", file(inside / "link/page.html"), false},
      {"the content server", QUrl("http://content.example.org/contents/coding/html/OrvexCode/English/s1.html"), true},
      {"the content server by another scheme", QUrl("https://content.example.org/x.html"), false},
      {"the content server on another port", QUrl("http://content.example.org:8080/x.html"), false},
      {"a host that only begins like it", QUrl("http://content.example.org.evil.test/x.html"), false},
      {"a host that only ends like it", QUrl("http://evilcontent.example.org/x.html"), false},
      {"its name in the query of another host", QUrl("http://evil.test/?content.example.org"), false},
      {"its name as the user of another host", QUrl("http://content.example.org@evil.test/"), false},
      {"a server with a port and path", QUrl("http://127.0.0.1:8081/base/lesson.html"), true},
      {"the same host on the default port", QUrl("http://127.0.0.1/base/lesson.html"), false},
      {"the extra login site", QUrl("https://login.example.org/ex_login_result.asp"), true},
      {"a blank page", QUrl("about:blank"), false},
      {"a data page", QUrl("data:text/html,<p>x</p>"), false},
  };
  // A web page counts only when its scheme, host and port all equal a configured server's, and for
  // a server with a path the page lies under that path. Look-alike hosts and blank or data pages
  // are not ours.
  for (const auto& c : pages) EXPECT_EQ(web::IsTrustedPage(c.Page), c.Expected) << c.Description;

  struct {
    const char* Description;
    QUrl Page;
    QUrl Caller;
    bool Expected;
  } callers[] = {
      {"a frame of our file page", file(inside / "page.html"), QUrl("file:///"), true},
      {"a web frame inside our file page", file(inside / "page.html"), QUrl("http://content.example.org"), false},
      {"the content server's own frame", QUrl("http://content.example.org/a.html"), QUrl("http://content.example.org"), true},
      {"another origin inside the content server's page", QUrl("http://content.example.org/a.html"),
       QUrl("http://127.0.0.1:8081"), false},
      {"a sandboxed frame", QUrl("http://content.example.org/a.html"), QUrl("null"), false},
      {"a file frame inside a foreign page", QUrl("http://evil.test/"), QUrl("file:///"), false},
  };
  // The caller's origin is judged against the top page. A file page accepts file frames and a web
  // page accepts only its own origin. A null origin from a sandboxed frame, or a file frame under
  // a foreign page, is refused.
  for (const auto& c : callers) EXPECT_EQ(web::IsTrustedCaller(c.Page, c.Caller), c.Expected) << c.Description;
  // This plain test has no fixture TearDown, so it removes the settings file itself.
  fs::remove(core::SettingsFileName());
}

}  // namespace
