// The simulation window: a fresh browser for every showing, loading its page 200 ms later, and the
// scripts of "SystemRunJS" reaching it.
#include "orvexcode/windows/FmSimulation.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWebEngineView>

#include "TraceCapture.h"
#include "WindowsTestSupport.h"
#include "foundation/JsonData.h"
#include "orvexcode/core/Core.h"

namespace {

using FmSimulationTest = windowstest::TWindowsTest;

TEST_F(FmSimulationTest, EveryShowingLoadsThePageIntoANewBrowserAfter200ms) {
  WriteProgramFile("common/simulation/Led/index.html",
                   "<html><body><div id='led'>off</div><script>function led(on) {"
                   " document.getElementById('led').textContent = on ? 'on' : 'off'; }</script></body></html>");
  // Only the parent whose frame the window is centred on.
  QWidget main;
  main.setGeometry(100, 100, 1000, 800);
  windows::TfmSimulation simulation(&main);

  // QPointer becomes null when the view it points to is deleted, which shows the first browser is
  // gone.
  QPointer<QWebEngineView> first;
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    QElapsedTimer clock;
    clock.start();
    core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"ShowSimulation","Page":"Led"})j");
    ASSERT_TRUE(webtest::WaitFor([&] { return simulation.Browser() != nullptr; }));
    QWebEngineView* browser = simulation.Browser();
    EXPECT_TRUE(simulation.isVisible());
    EXPECT_EQ(simulation.frameGeometry().center(), main.frameGeometry().center());
    EXPECT_TRUE(simulation.StartTimer().isActive());
    // Right after showing, the browser has no URL yet: the start timer delays the load.
    EXPECT_TRUE(browser->url().isEmpty());
    ASSERT_TRUE(webtest::WaitFor([&] { return browser->url().toString(QUrl::RemoveQuery).endsWith("/common/simulation/Led/index.html"); }));
    // 190 rather than 200 leaves a little room for the timer's accuracy.
    EXPECT_GE(clock.elapsed(), 190);
    if (showing == 0) first = browser;
    if (showing == 1) {
      EXPECT_TRUE(first.isNull()) << "the first browser is gone";
    }

    // Waits until the page has defined led. A script sent earlier would run before the function
    // exists.
    ASSERT_TRUE(webtest::WaitFor([&] { return webtest::RunScript(*browser->page(), "typeof led").toString() == "function"; }));
    core::TCore::Obj().View().sp_SystemRunJS("led(1)");
    EXPECT_TRUE(webtest::WaitFor(
        [&] { return webtest::RunScript(*browser->page(), "document.getElementById('led').textContent").toString() == "on"; }));

    // Terminate hides the window and drops its browser, so the next showing must make a new one.
    core::TCore::Obj().View().sp_Terminate("");
    ASSERT_TRUE(webtest::WaitFor([&] { return !simulation.isVisible(); }));
    EXPECT_EQ(simulation.Browser(), nullptr);
  }
  // Without a browser the scripts go nowhere.
  core::TCore::Obj().View().sp_SystemRunJS("led(0)");
  webtest::WaitFor([] { return false; }, 200);
}

// The page names one folder of the simulations: anything that would reach another file is refused
// and shows no window.
TEST_F(FmSimulationTest, APageThatIsNoPlainFolderNameShowsNothing) {
  windows::TfmSimulation simulation(nullptr);
  foundation::TTraceCapture trace;
  // Seven names: empty, parent steps, backslashes, an absolute path and a subfolder. Each is
  // refused in the same way.
  for (const char* page : {"", "..", "../../OrvexCode/English", "Led/../../..", "Led\\..", "/etc", "a/b"}) {
    foundation::TJsonData message;
    message.SetValues("Code", "ShowSimulation");
    message.SetValues("Page", page);
    core::TCore::Obj().View().AsyncBroadcast(message.Text());
  }
  // Waits until all seven refusals are traced, then checks the exact count with the method's full
  // name.
  webtest::WaitFor([&] { return trace.Matching("refused the page name").size() == 7; });
  EXPECT_EQ(trace.Matching("TfmSimulation.rp_ShowSimulation - refused the page name").size(), 7u);
  EXPECT_FALSE(simulation.isVisible());
  EXPECT_EQ(simulation.Browser(), nullptr);
}

}  // namespace
