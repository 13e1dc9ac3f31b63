// The windows made at start-up: their order on the bus and the program's end, which closes the
// editor, image editor and web windows so that each page stores its text.
#include "orvexcode/windows/SecondaryWindows.h"

#include "WindowsTestSupport.h"
#include "foundation/NamedShareMemory.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/windows/FmEditor.h"
#include "orvexcode/windows/FmMessage.h"
#include "orvexcode/windows/FmSVG.h"
#include "orvexcode/windows/FmSimulation.h"
#include "orvexcode/windows/FmWeb.h"

namespace {

using foundation::TNamedShareMemory;
using SecondaryWindowsTest = windowstest::TWindowsTest;

std::string SavingPage(const std::string& ASlot) {
  return "<html><body><script>function save_text() { App.SetString('" + ASlot + "', 'saved " + ASlot +
         "'); }</script></body></html>";
}

TEST_F(SecondaryWindowsTest, FinalizeClosesTheEditorImageAndWebWindowsAndEachPageStoresItsText) {
  WriteProgramFile("common/edit.html", SavingPage("editor.text"));
  WriteProgramFile("ImageEditor/index.html", SavingPage("svg.text"));
  const std::string webPage = FFolder / "web.html";
  webtest::WriteFile(webPage, SavingPage("web.text"));
  for (const char* slot : {"editor.text", "svg.text", "web.text"}) TNamedShareMemory::Write(slot, "");

  QWidget main;
  windows::TSecondaryWindows windows(&main);
  auto& view = core::TCore::Obj().View();
  view.sp_ShowEditor();
  view.AsyncBroadcast(R"j({"Code":"ShowImageEditor"})j");
  view.sp_ShowWeb("Web", "file://" + webPage);
  ASSERT_TRUE(WaitForPage(*windows.Editor, "/common/edit.html"));
  ASSERT_TRUE(WaitForPage(*windows.SVG, "/ImageEditor/index.html"));
  ASSERT_TRUE(WaitForPage(*windows.Web, "/web.html"));

  // What the core's end delivers at once, without making the bus inactive for the other tests.
  view.sp_Finalize();
  EXPECT_FALSE(windows.Editor->isVisible());
  EXPECT_FALSE(windows.SVG->isVisible());
  EXPECT_FALSE(windows.Web->isVisible());
  EXPECT_TRUE(webtest::WaitFor([] {
    return TNamedShareMemory::Read("editor.text") == "saved editor.text" &&
           TNamedShareMemory::Read("svg.text") == "saved svg.text" && TNamedShareMemory::Read("web.text") == "saved web.text";
  }));
}

}  // namespace
