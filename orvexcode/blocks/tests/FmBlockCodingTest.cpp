/*
 * Drives the real block coding window under Qt. A fixture builds the window with its frame,
 * records in Sent what the frame sends to the board, and talks to the window through the core's
 * bus. Bus messages are delivered asynchronously on Qt's event loop, so tests wait for their
 * effect with WaitFor. The tests cover opening a lesson's block file by ID, the run, stop and
 * show-code buttons, closing, terminating, scrolling and translated captions.
 */
#include <gtest/gtest.h>

#include <QScreen>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>

#include "QtTestApp.h"
#include "TraceCapture.h"
#include "TreeBuilder.h"
#include "foundation/Folders.h"
#include "foundation/IniFile.h"
#include "foundation/LanguageStrings.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/TextFiles.h"
#include "foundation/gui/FormPosition.h"
#include "orvexcode/blocks/BlockKinds.h"
#include "orvexcode/blocks/BlockScreen.h"
#include "orvexcode/blocks/FmBlockCoding.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace blocks::testing {
namespace {

// Listens on the bus for what the block window sends, reading the editor slots at delivery.
class TBusListener : public foundation::TBusObserver {
 public:
  // Stays registered with the core's view bus for its whole lifetime, so a listener scoped to a
  // test hears only what is delivered while it exists.
  TBusListener() { core::TCore::Obj().View().Add(this); }
  ~TBusListener() override { core::TCore::Obj().View().Remove(this); }
  // The file name and text come from named shared memory at delivery, not from the message.
  void rp_ShowEditor(foundation::TJsonData&) {
    Received.push_back("ShowEditor " + foundation::TNamedShareMemory::Read("editor.filename") + " " +
                       foundation::TNamedShareMemory::Read("editor.text"));
  }
  void rp_Refresh(foundation::TJsonData&) { Received.push_back("Refresh"); }
  static const foundation::THandlerTable& HandlerTable() {
    // Built once, this table maps the bus message names to these handlers.
    static const auto table = foundation::THandlerTable::Of<TBusListener>(
        nullptr, {{"rp_ShowEditor", &TBusListener::rp_ShowEditor}, {"rp_Refresh", &TBusListener::rp_Refresh}});
    return table;
  }
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }
  std::vector<std::string> Received;
};

struct TWindowFixture : ::testing::Test {
  // Points XDG_DATA_HOME at a per-process temporary folder before the Qt application starts, so
  // the tests write no data into the user's folders. The core then uses local content under the
  // product and a test language named Testblocks.
  static void SetUpTestSuite() {
    const std::string data = (std::filesystem::temp_directory_path() / ("blocks-ui-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    foundation::QtTestApp();
    core::SetUseLocalContent(true);
    core::SetProductName("OrvexCode");
    core::SetCountry("Korea", "Testblocks");
  }
  void SetUp() override {
    window = std::make_unique<TfmBlockCoding>();
    frame = &window->Frame();
    // Replaces the board connection with recorders, so Sent lists in order each command the frame
    // would send.
    frame->Board.RunCode = [this](const std::string& ASource, bool ANeedStop) {
      Sent.push_back(std::string("RunCode ") + (ANeedStop ? "stop " : "") + ASource);
    };
    frame->Board.Stop = [this] { Sent.push_back("Stop"); };
    frame->Board.WriteLn = [this](const std::string& AText) { Sent.push_back("WriteLn " + AText); };
    folder = core::BlockCodesRoot();
    foundation::ForceDirectories(folder);
  }
  void TearDown() override {
    // The window is destroyed before the test language's folder is removed.
    window.reset();
    std::filesystem::remove_all(foundation::AppFolder() + "OrvexCode/Testblocks/");
  }
  // Runs Qt's loop until ACondition holds (posted bus messages are delivered there).
  static bool WaitFor(const std::function<bool()>& ACondition) { return QTest::qWaitFor(ACondition, 3000); }
  // Broadcast is asynchronous, so its effect shows only after WaitFor or another turn of the event
  // loop.
  void Send(const std::string& AText) { core::TCore::Obj().View().AsyncBroadcast(AText); }

  std::unique_ptr<TfmBlockCoding> window;
  TfrBlockCoding* frame = nullptr;
  std::string folder;
  std::vector<std::string> Sent;
};

// The ID names a .json file in the block codes folder.
TEST_F(TWindowFixture, BlockCodingLoadsTheLessonsFileAndShowsTheWindowModally) {
  foundation::SaveTextToUTF8(folder + "blink.json", R"([{"Type":0,"Title":"start","Codes":"import time"}])");
  Send(R"({"Code":"BlockCoding","ID":"blink"})");
  ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
  EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
  // At least 1024 x 768 where the screen has the room, and never beyond the screen.
  const QRect area = window->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(window->geometry()));
  EXPECT_GE(window->width(), std::min(1024, area.width()));
  EXPECT_GE(window->height(), std::min(768, area.height()));
  EXPECT_EQ(frame->BlockCoding().BlockScreen().Count(), 1u);
  EXPECT_EQ(frame->BlockCoding().Code(), "import time");
}

// An ID with path parts is refused with a trace line, and the window stays closed.
TEST_F(TWindowFixture, AnIdThatIsNoPlainNameLeavesTheWindowClosed) {
  foundation::TTraceCapture capture;
  Send(R"({"Code":"BlockCoding","ID":"../../secret"})");
  ASSERT_TRUE(WaitFor([&] { return !capture.Matching("is not the name of a block file").empty(); }));
  EXPECT_FALSE(window->isVisible());
}

// Run sends the program with the stop flag, and Stop sends Stop and then turnoff_pins(). Show code
// goes over the bus as ShowEditor, so only that needs the wait.
TEST_F(TWindowFixture, RunStopAndShowCodeSendTheProgramInOrder) {
  auto& panel = frame->BlockCoding();
  auto* setup = OnScreen<TBlockSetup>(panel, 5, 5, "from machine import Pin");
  Into<TBlockExecute>(*setup, "Pin(2, Pin.OUT).on()");
  TBusListener listener;
  frame->btRunClick();
  frame->btStopClick();
  frame->btShowCodeClick();
  const std::string program = "from machine import Pin\r\nPin(2, Pin.OUT).on()";
  EXPECT_EQ(Sent, (std::vector<std::string>{"RunCode stop " + program, "Stop", "WriteLn turnoff_pins()"}));
  ASSERT_TRUE(WaitFor([&] { return !listener.Received.empty(); }));
  EXPECT_EQ(listener.Received.front(), "ShowEditor block_coding.py " + program);
}

// With no blocks on the canvas, run sends an empty program.
TEST_F(TWindowFixture, TheToolbarButtonsAreClickable) {
  TBusListener listener;
  // Other buttons than the left one run nothing: a right click on "run" is no run.
  QTest::mouseClick(frame->Button("btRun"), Qt::RightButton);
  QTest::mouseClick(frame->Button("btStop"), Qt::MiddleButton);
  EXPECT_TRUE(Sent.empty());
  QTest::mouseClick(frame->Button("btRun"), Qt::LeftButton);
  QTest::mouseClick(frame->Button("btStop"), Qt::LeftButton);
  EXPECT_EQ(Sent, (std::vector<std::string>{"RunCode stop ", "Stop", "WriteLn turnoff_pins()"}));
  EXPECT_EQ(frame->Button("btRun")->size(), QSize(77, 26));
}

// The listener is created after the first Refresh has been handled, so the one it receives comes
// from closing the frame.
TEST_F(TWindowFixture, CloseHidesTheFrameAndTheRefreshClosesTheWindow) {
  foundation::SaveTextToUTF8(folder + "one.json", "[]");
  Send(R"({"Code":"BlockCoding","ID":"one"})");
  ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
  // A refresh while the frame is shown keeps the window open.
  Send(R"({"Code":"Refresh"})");
  QTest::qWait(50);
  EXPECT_TRUE(window->isVisible());
  TBusListener listener;
  frame->btCloseClick();
  EXPECT_TRUE(frame->isHidden());
  ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }));
  EXPECT_EQ(listener.Received, std::vector<std::string>{"Refresh"});
  // Closing saved the placement under the window's name.
  const std::string file = foundation::FormPositionFile(core::DataFolder());
  EXPECT_EQ(foundation::ReadIniInt(file, "fmBlockCoding", "Width", 0), window->width());
}

TEST_F(TWindowFixture, TerminateClosesTheWindow) {
  foundation::SaveTextToUTF8(folder + "one.json", "[]");
  Send(R"({"Code":"BlockCoding","ID":"one"})");
  ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
  Send(R"({"Code":"Terminate"})");
  EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
}

// A wheel notch is 120 and a negative delta scrolls down. The ASSERT makes sure this frame size
// leaves room to scroll.
TEST_F(TWindowFixture, TheWheelScrollsOneLine) {
  frame->resize(1008, 721);
  window->show();
  QScrollBar* bar = frame->ScrollBox()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  const int before = bar->value();
  QWheelEvent down(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(frame->ScrollBox()->viewport(), &down);
  EXPECT_EQ(bar->value(), before + bar->singleStep());
  QWheelEvent up(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(frame->ScrollBox()->viewport(), &up);
  EXPECT_EQ(bar->value(), before);
}

// A lesson's blocks start at the canvas's top-left corner; a canvas scrolled in an earlier lesson
// would hide them, so loading shows that corner.
TEST_F(TWindowFixture, LoadingBlocksShowsTheFirstColumn) {
  foundation::SaveTextToUTF8(folder + "one.json", R"([{"Type":1,"Title":"first","Codes":"start"}])");
  window->show();
  QScrollArea* box = frame->ScrollBox();
  ASSERT_GT(box->horizontalScrollBar()->maximum(), 0);
  ASSERT_GT(box->verticalScrollBar()->maximum(), 0);
  // Scrolls both bars to their end first, so the check shows that loading returned to the top-left
  // corner.
  box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum());
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
  frame->LoadBlocks("one");
  // Lets pending layout and scroll updates run before the block is mapped into the viewport.
  QCoreApplication::processEvents();
  TBlockBase* first = frame->BlockCoding().BlockScreen().Block(0);
  const QRect block(frame->BlockCoding().mapTo(box->viewport(), QPoint(first->X(), first->Y())),
                    QSize(first->Width(), first->Height()));
  EXPECT_TRUE(box->viewport()->rect().contains(block)) << block.x() << "," << block.y();
}

// The ini named after the language holds captions under the frame's class name. btStop has no
// entry there and keeps its built-in caption.
TEST_F(TWindowFixture, TheFramesCaptionsComeFromTheLanguageTable) {
  const std::string file = foundation::AppFolder() + "Testblocks.ini";
  foundation::SaveTextToUTF8(file, "[TfrBlockCoding]\r\nbtRun.Caption=Run\r\nbtClose.Caption=Quit\r\n");
  Send(R"({"Code":"SetCountry","Language":"Testblocks"})");
  EXPECT_TRUE(WaitFor([&] { return frame->Button("btRun")->Caption() == "Run"; }));
  EXPECT_EQ(frame->Button("btClose")->Caption(), "Quit");
  EXPECT_EQ(frame->Button("btStop")->Caption(), "멈추기");
  std::filesystem::remove(file);
}

// The language files that ship in the program folder translate the toolbar and the "else" caption.
// Korean follows English on purpose: a missing Korean file would leave the English captions on.
TEST_F(TWindowFixture, TheShippedLanguageFilesTranslateTheToolbarAndTheElseCaption) {
  const std::vector<std::string> languages = {"English", "Korean"};
  for (const std::string& language : languages) {
    std::filesystem::copy_file(std::string(ORVEX_SOURCE_DIR) + "/content/" + language + ".ini",
                               foundation::AppFolder() + language + ".ini",
                               std::filesystem::copy_options::overwrite_existing);
  }
  foundation::SaveTextToUTF8(folder + "choice.json", R"([{"Type":3,"Title":"choose","Codes":"if x:"}])");
  struct TCase {
    const char* Language;
    const char* Run;
    const char* ShowCode;
    const char* Close;
    const char* Else;
    const char* Title;
  } cases[] = {
      {"English", "Run", "Show code", "Close", "else", "Block coding"},
      {"Korean", "실행", "소스보기", "닫기", "아니면", "블록 코딩"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Language);
    // What the main window does on "SetCountry": reload the string table; the frame translates itself.
    foundation::LoadLanguageStrings(c.Language);
    Send(std::string(R"({"Code":"SetCountry","Language":")") + c.Language + "\"}");
    ASSERT_TRUE(WaitFor([&] { return frame->Button("btRun")->Caption() == QString::fromUtf8(c.Run); }));
    EXPECT_EQ(frame->Button("btShowCode")->Caption(), QString::fromUtf8(c.ShowCode));
    EXPECT_EQ(frame->Button("btClose")->Caption(), QString::fromUtf8(c.Close));
    EXPECT_FALSE(frame->Button("btRun")->toolTip().isEmpty());
    // LoadBlocks is called directly to check the else caption. The window is then opened over the
    // bus to check its title, and closed so the next language can open it again.
    frame->LoadBlocks("choice");
    ASSERT_EQ(frame->BlockCoding().BlockScreen().Count(), 1u);
    auto* choice = dynamic_cast<TBlockIfElse*>(frame->BlockCoding().BlockScreen().Block(0));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->ElsePart().Title(), c.Else);
    Send(R"({"Code":"BlockCoding","ID":"choice"})");
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    EXPECT_EQ(window->TitleLabel().text(), QString::fromUtf8(c.Title));
    window->close();
  }
  // Clears the string table and removes the copied files, so later tests see no translation.
  foundation::LoadLanguageStrings("");
  for (const std::string& language : languages) std::filesystem::remove(foundation::AppFolder() + language + ".ini");
}

}  // namespace
}  // namespace blocks::testing
