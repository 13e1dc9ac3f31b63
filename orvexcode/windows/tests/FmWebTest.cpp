// The web window: shown with the title and address of "ShowWeb", then titled after its page.
#include "orvexcode/windows/FmWeb.h"

#include <QScreen>
#include <algorithm>
#include <filesystem>

#include "WindowsTestSupport.h"
#include "foundation/IniFile.h"
#include "foundation/gui/FormPosition.h"
#include "orvexcode/core/Globals.h"
#include "foundation/NamedShareMemory.h"
#include "orvexcode/core/Core.h"

namespace {

using FmWebTest = windowstest::TWindowsTest;

TEST_F(FmWebTest, ShowWebLoadsTheAddressAndTheTitleFollowsThePage) {
  const std::string page = FFolder / "popup.html";
  webtest::WriteFile(page,
                     "<html><head><title>Quiz</title></head><body><script>function save_text() {"
                     " App.SetString('web.test', 'stored'); }</script></body></html>");
  foundation::TNamedShareMemory::Write("web.test", "");
  windows::TfmWeb web;
  core::TCore::Obj().View().sp_ShowWeb("Pop-up", "file://" + page);
  ASSERT_TRUE(webtest::WaitFor([&] { return web.isVisible(); }));
  EXPECT_EQ(web.HomeURL(), "file://" + page);
  ASSERT_TRUE(WaitForPage(web, "/popup.html"));
  EXPECT_TRUE(webtest::WaitFor([&] { return web.TitleLabel().text() == "Quiz"; }));

  // Browsing is off: a "LoadURL" for the lesson view leaves this page where it is.
  core::TCore::Obj().View().sp_LoadURL("file://" + FFolder / "other.html");
  webtest::WaitFor([] { return false; }, 300);
  EXPECT_EQ(Script(web, "location.pathname").toString().toStdString(), page);

  web.close();
  EXPECT_TRUE(webtest::WaitFor([] { return foundation::TNamedShareMemory::Read("web.test") == "stored"; }));
}

// A window opens wholly on the screen, raised, and above the main window's terminal: a place saved
// on a larger screen is brought back, and the default size shrinks to the room there is.
TEST_F(FmWebTest, TheWindowOpensOnTheScreenAboveTheTerminal) {
  windows::TfmWeb web;
  const QRect area = web.screen()->availableGeometry();
  const std::string placements = foundation::FormPositionFile(core::DataFolder());
  std::filesystem::create_directories(core::DataFolder());
  foundation::WriteIniInt(placements, "fmWeb", "Left", area.right() - 100);
  foundation::WriteIniInt(placements, "fmWeb", "Top", area.bottom() - 50);
  foundation::WriteIniInt(placements, "fmWeb", "Width", 800);
  foundation::WriteIniInt(placements, "fmWeb", "Height", 600);
  // The terminal takes the lower part of the screen, leaving 300 rows or more above it.
  const int bandTop = area.top() + std::max(300, area.height() * 2 / 3);
  foundation::SetUncoveredBand([&] { return QRect(area.left(), bandTop, area.width(), area.bottom() - bandTop); });
  core::TCore::Obj().View().sp_ShowWeb("Pop-up", "about:blank");
  ASSERT_TRUE(webtest::WaitFor([&] { return web.isVisible(); }));
  foundation::SetUncoveredBand(nullptr);
  EXPECT_TRUE(area.contains(web.geometry())) << "on the screen";
  EXPECT_LE(web.geometry().bottom(), bandTop) << "the terminal stays in sight";
  EXPECT_EQ(web.width(), std::min(800, area.width()));
  EXPECT_EQ(web.height(), std::min(600, bandTop - area.top()));
  web.close();
  std::filesystem::remove(placements);
}

}  // namespace
