// The web window: shown with the title and address of "ShowWeb", then titled after its page.
#include "orvexcode/windows/FmWeb.h"

#include "WindowsTestSupport.h"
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

}  // namespace
