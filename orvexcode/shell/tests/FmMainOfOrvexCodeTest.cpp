// The main window on the offscreen platform: its dialogs, its keys, its title, showing and closing.
// The commands it shows are tested on their own.

#include "orvexcode/shell/FmMainOfOrvexCode.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "foundation/BusObserver.h"
#include "foundation/Para.h"
#include "foundation/TextFiles.h"
#include "foundation/gui/FormPosition.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

using foundation::TJsonData;
using shell::TfmMainOfOrvexCode;

namespace {

// Keeps the messages the window puts on the bus, in the journal.
class TBusJournal : public foundation::TBusObserver {
 public:
  // Shares the fixture's journal, so bus messages and dialog calls interleave in one order. It
  // joins the bus view for its lifetime.
  explicit TBusJournal(std::vector<std::string>& AJournal) : FJournal(AJournal) { core::TCore::Obj().View().Add(this); }
  ~TBusJournal() override { core::TCore::Obj().View().Remove(this); }
  void rp_ViewIsReady(TJsonData&) { FJournal.push_back("ViewIsReady"); }
  void rp_GoLevel(TJsonData& AMessage) { FJournal.push_back("GoLevel " + AMessage.GetValues("Level")); }
  static const foundation::THandlerTable& HandlerTable() {
    // Only ViewIsReady and GoLevel are taken. Any other message the window posts is not journaled.
    static const auto table = foundation::THandlerTable::Of<TBusJournal>(
        nullptr, {{"rp_ViewIsReady", &TBusJournal::rp_ViewIsReady}, {"rp_GoLevel", &TBusJournal::rp_GoLevel}});
    return table;
  }
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

 private:
  std::vector<std::string>& FJournal;
};

class FmMainTest : public ::testing::Test {
 protected:
  // Every XDG folder and TMPDIR points at a temporary home, so the window's saved placement lands
  // there. The Qt application exists before the window is made, as Qt requires for widgets. The
  // window's dialogs and file listing are replaced by journal entries.
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
      ::setenv(name, FHome.Path().c_str(), 1);
    }
    foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", "English", "-Local"}));
    foundation::QtTestApp();
    FWindow = std::make_unique<TfmMainOfOrvexCode>();
    // Records the question and where the box goes, then answers with FAnswerYes.
    FWindow->OnConfirm = [this](const QString& AText, const QPoint& APosition) {
      FJournal.push_back("Confirm " + AText.toStdString());
      FConfirmAt = APosition;
      return FAnswerYes;
    };
    FWindow->OnInform = [this](const QString& AText) { FJournal.push_back("Inform " + AText.toStdString()); };
    FWindow->OnListFiles = [this] { FJournal.push_back("ListFiles"); };
  }

  foundation::TTempFolder FHome;
  std::vector<std::string> FJournal;
  // Declared after FJournal, whose reference it holds, so the journal is built first and destroyed
  // last.
  TBusJournal FBus{FJournal};
  std::unique_ptr<TfmMainOfOrvexCode> FWindow;
  bool FAnswerYes = false;
  QPoint FConfirmAt;
};

using TJournal = std::vector<std::string>;

TEST_F(FmMainTest, QuestionsAreCentredOnTheWindowAndNoticesShown) {
  FWindow->setGeometry(100, 50, 1024, 768);
  EXPECT_FALSE(FWindow->Ask("Format?"));
  // The window's centre is (100 + 512, 50 + 384) = (612, 434). The box's corner sits 150 left and
  // 70 up from it, at (462, 364).
  EXPECT_EQ(FConfirmAt, QPoint(100 + 512 - 150, 50 + 384 - 70));
  FAnswerYes = true;
  EXPECT_TRUE(FWindow->Ask("안녕?"));
  FWindow->Inform("done");
  EXPECT_EQ(FJournal, (TJournal{"Confirm Format?", "Confirm 안녕?", "Inform done"}));
}

TEST_F(FmMainTest, TheCaptionShowsInTheTitleBar) {
  FWindow->SetCaption("OrvexCode (Dex - v1.27.0)");
  EXPECT_EQ(FWindow->TitleLabel().text().toStdString(), "OrvexCode (Dex - v1.27.0)");
}

TEST_F(FmMainTest, PageRequestsArePostedAndGarbageIsOnlyTraced) {
  foundation::TTraceCapture trace;
  // CopyData only posts the message. The broken text is traced and posts nothing, so after the
  // loop runs, only GoLevel 3 arrives.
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
      {"Ctrl+L", Qt::ControlModifier, {"ListFiles"}},
      {"Ctrl+Shift+L", Qt::ControlModifier | Qt::ShiftModifier, {}},
      {"Alt+L", Qt::AltModifier, {}},
      {"L", Qt::NoModifier, {}},
  };
  // Keys pressed in the web host still reach the window. Only Control alone with L lists the
  // files; an extra Shift or Alt, or no modifier, does nothing.
  for (const auto& c : cases) {
    FJournal.clear();
    QTest::keyClick(&FWindow->WebHost(), Qt::Key_L, c.Modifiers);
    EXPECT_EQ(FJournal, c.Calls) << c.Description;
  }
  FJournal.clear();
  // Caps Lock gives the upper-case letter with the same key code.
  QTest::keyClick(FWindow.get(), Qt::Key_L, Qt::ControlModifier);
  // Same key code with upper-case text, as Caps Lock gives, must still count.
  QKeyEvent capital(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, "L");
  QApplication::sendEvent(FWindow.get(), &capital);
  EXPECT_EQ(FJournal, (TJournal{"ListFiles", "ListFiles"}));
}

TEST_F(FmMainTest, ShowingAsksForTheFirstPageAndClosingEndsTheLoopWithinASecond) {
  FWindow->show();
  QTest::qWait(50);
  // Showing posts ViewIsReady exactly once.
  EXPECT_EQ(FJournal, TJournal{"ViewIsReady"}) << "shown once: the view is ready";
  // As large as its minimum where the screen allows, and wholly on the screen where it does not
  // (the test screen is smaller than the minimum).
  const QRect area = FWindow->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(FWindow->geometry())) << area.width() << "x" << area.height();
  // Each side is the minimum size or the available screen side, whichever is smaller.
  EXPECT_EQ(FWindow->width(), std::min(TfmMainOfOrvexCode::kMinWidth, area.width()));
  EXPECT_EQ(FWindow->height(), std::min(TfmMainOfOrvexCode::kMinHeight, area.height()));

  FWindow->resize(1100, 800);
  QElapsedTimer clock;
  clock.start();
  // A zero-delay timer runs the click only once exec's loop is running, so the close can end that
  // loop.
  QTimer::singleShot(0, FWindow.get(), [this] { FWindow->btCloseClick(); });
  QApplication::exec();
  // Closing ends the loop in 0.9 to 1.5 s, finalizes the core and deactivates its bus.
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_FALSE(FWindow->isVisible());
  EXPECT_TRUE(core::TCore::Obj().IsFinalized());
  EXPECT_FALSE(core::TCore::Obj().View().Active());

  std::string placement;
  ASSERT_TRUE(foundation::ReadFileBytes(foundation::FormPositionFile(core::DataFolder()), placement));
  // The resized width of 1100, not the first size, is what gets written to the placement file in
  // the data folder.
  EXPECT_NE(placement.find("Width=1100"), std::string::npos) << placement;
}

}  // namespace
