// The block web editor: its page in the student's language one second after it is made, the save
// dialog kept above everything, and the modal single window that a new request opens afresh.
#include "orvexcode/windows/FmOrvexBlock.h"

#include <QScreen>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>
#include <filesystem>

#include "WindowsTestSupport.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/frWeb.h"

namespace {

using windows::TFileDialogRequest;
using windows::TfmOrvexBlock;

class FmOrvexBlockTest : public windowstest::TWindowsTest {
 protected:
  void SetUp() override {
    TWindowsTest::SetUp();
    WriteProgramFile("OrvexBlock/OrvexBlock.html",
                     "<html><body><script>window.language = new URLSearchParams(location.search).get('language');"
                     "</script></body></html>");
  }
  void TearDown() override {
    TfmOrvexBlock::OnCreated = nullptr;
    TWindowsTest::TearDown();
  }
};

TEST_F(FmOrvexBlockTest, LoadsThePageInTheLanguageOneSecondAfterItIsMade) {
  core::SetCountry("Korea", "Korean");
  QElapsedTimer clock;
  clock.start();
  auto* window = new TfmOrvexBlock();
  window->show();
  // At least 1024 x 768 where the screen has the room, and never beyond the screen.
  const QRect area = window->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(window->geometry()));
  EXPECT_GE(window->width(), std::min(1024, area.width()));
  EXPECT_GE(window->height(), std::min(768, area.height()));
  ASSERT_TRUE(WaitForPage(*window, "/OrvexBlock/OrvexBlock.html"));
  EXPECT_GE(clock.elapsed(), 990);
  EXPECT_EQ(Script(*window, "window.language").toString(), "Korean");
  EXPECT_EQ(TfmOrvexBlock::Instance(), window);
  window->close();
  EXPECT_TRUE(webtest::WaitFor([] { return TfmOrvexBlock::Instance() == nullptr; }));
}

TEST_F(FmOrvexBlockTest, SaveWritesTheTextWhileTheWindowIsAboveEverything) {
  TfmOrvexBlock window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  std::optional<std::string> answer = FFolder / "blocks.xml";
  std::vector<std::string> seen;
  window.OnFileDialog = [&](QWidget*, const TFileDialogRequest& ARequest) {
    seen.push_back(ARequest.Filter + " ." + ARequest.DefaultExt +
                   (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? " on top" : " below"));
    return answer;
  };
  const std::string xml = R"(<xml xmlns="https://developers.google.com/blockly/xml"><block type="text_print"/></xml>)";
  foundation::TJsonData message;
  message.SetValues("Code", "SaveOrvexBlock");
  message.SetValues("Text", xml);
  core::TCore::Obj().View().AsyncBroadcast(message.Text());
  ASSERT_TRUE(webtest::WaitFor([&] { return std::filesystem::exists(*answer); }));
  EXPECT_EQ(webtest::ReadFile(*answer), xml);
  EXPECT_EQ(seen, std::vector<std::string>({"xml|*.xml|All|*.* .xml on top"}));
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // Cancelled: nothing is written, and the window leaves the top band all the same.
  answer.reset();
  window.rp_SaveOrvexBlock(message);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(FmOrvexBlockTest, TheModalShowWaitsAndTheNextRequestOpensAFreshPage) {
  std::vector<TfmOrvexBlock*> made;
  std::vector<QString> markers;
  TfmOrvexBlock::OnCreated = [&](TfmOrvexBlock& AWindow) {
    made.push_back(&AWindow);
    // Once the page is up: what an earlier page left behind, then a mark of this page, then close.
    QTimer::singleShot(0, &AWindow, [&, window = &AWindow] {
      ASSERT_TRUE(WaitForPage(*window, "/OrvexBlock/OrvexBlock.html"));
      EXPECT_TRUE(window->isVisible());
      EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
      markers.push_back(Script(*window, "String(window.marker)").toString());
      Script(*window, "window.marker = 'used'");
      core::TCore::Obj().View().sp_Terminate("");
    });
  };
  TfmOrvexBlock::ShowSingle();
  EXPECT_EQ(TfmOrvexBlock::Instance(), nullptr) << "returns once the window is closed";
  TfmOrvexBlock::ShowSingle();
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(markers, std::vector<QString>({"undefined", "undefined"}));
}

}  // namespace
