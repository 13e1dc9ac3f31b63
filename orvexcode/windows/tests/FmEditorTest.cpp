// The code editor window in the real engine, with a small editor page of its own: opening a file
// into the slots and calling the page back, saving the slot, uploading it to the simulated board,
// and the page storing its text when the window closes.
#include "orvexcode/windows/FmEditor.h"

#include <QScreen>
#include <QWebEngineView>
#include <algorithm>
#include <filesystem>

#include "TraceCapture.h"
#include "WindowsTestSupport.h"
#include "boardsim/support/BoardSim.h"
#include "foundation/LanguageStrings.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/gui/FormPosition.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/shell/WindowWiring.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/frWeb.h"

namespace {

using foundation::TNamedShareMemory;
using windows::TFileDialogRequest;

// The page keeps its text in a text area; on_open shows what the slots hold, save_text stores it.
constexpr const char* kEditorPage = R"html(<html><head><meta charset="utf-8"><title>edit</title></head><body>
<textarea id="t"></textarea>
<script>
document.getElementById('t').value = App.GetString('editor.text');
function on_open(tag) { window.opened = tag + '|' + App.GetString(tag + '.filename') + '|' + App.GetString(tag + '.text'); }
function save_text() { App.SetString('editor.text', document.getElementById('t').value); window.saved = (window.saved || 0) + 1; }
</script></body></html>)html";

// The fixture writes the editor page, replaces the file dialog and the notice with recorders so
// that no real dialog opens, and puts "old" in the three editor slots before each test.
class FmEditorTest : public windowstest::TWindowsTest {
 protected:
  void SetUp() override {
    TWindowsTest::SetUp();
    // Written before any showing, so that the load waited for in ShowEditor finds this page in the
    // program folder.
    WriteProgramFile("common/edit.html", kEditorPage);
    FEditor = std::make_unique<windows::TfmEditor>();
    // Each request is kept so a test can check its kind and filter. FAnswer is the reply, and
    // std::nullopt stands for a cancelled dialog.
    FEditor->OnFileDialog = [this](QWidget*, const TFileDialogRequest& ARequest) {
      FRequests.push_back(ARequest);
      return FAnswer;
    };
    FEditor->OnInform = [this](const QString& AText) { FNotices.push_back(AText.toStdString()); };
    // With "old" in every slot, a test can tell a slot the message left alone ("old") from one it
    // emptied ("") or filled.
    for (const char* slot : {"editor.fullname", "editor.filename", "editor.text"}) TNamedShareMemory::Write(slot, "old");
  }
  void TearDown() override {
    // The window is destroyed before the base fixture's teardown, while what that fixture set up
    // still exists.
    FEditor.reset();
    TWindowsTest::TearDown();
  }
  void ShowEditor() {
    // The window is asked to show through the view's handler, so the test takes the same path as a
    // bus request.
    core::TCore::Obj().View().sp_ShowEditor();
    ASSERT_TRUE(WaitForPage(*FEditor, "/common/edit.html"));
  }
  void Post(const std::string& AJson) { core::TCore::Obj().View().AsyncBroadcast(AJson); }
  // Runs the bus until every message posted so far has been handled and the pages have run the
  // scripts sent before.
  void Settle() {
    // This marker is posted after everything before it. Once the page sees window.settled, the
    // earlier messages have been handled. The flag is then cleared so that the next Settle waits
    // for a new marker.
    Post(R"j({"Code":"SystemRunJS","Value":"window.settled = true"})j");
    ASSERT_TRUE(webtest::WaitFor([&] { return Script(*FEditor, "window.settled === true").toBool(); }));
    Script(*FEditor, "window.settled = false");
  }

  std::unique_ptr<windows::TfmEditor> FEditor;
  std::vector<TFileDialogRequest> FRequests;
  std::optional<std::string> FAnswer;
  std::vector<std::string> FNotices;
};

TEST_F(FmEditorTest, OpenFileFillsTheSlotsAndCallsTheHandlerInEveryWebView) {
  ShowEditor();
  // A second web view (the lesson's) with the same handler receives the call as well.
  web::TfrWeb lesson;
  const std::string lessonPage = FFolder / "lesson.html";
  webtest::WriteFile(lessonPage, "<html><script>function on_open(tag) { window.opened = tag; }</script></html>");
  ASSERT_TRUE(webtest::LoadAndWait(*lesson.Chromium()->page(), QString::fromStdString("file://" + lessonPage)));

  const std::string file = FFolder / "blink.py";
  webtest::WriteFile(file, "print('안녕')\nled(1)");
  FAnswer = file;
  // "Handler" names the page function to call once the slots are filled. The wait ends when
  // on_open has set window.opened.
  Post(R"j({"Code":"OpenFile","Tag":"editor","Handler":"on_open"})j");
  ASSERT_TRUE(webtest::WaitFor([&] { return Script(*FEditor, "window.opened || ''").toString() != ""; }));

  ASSERT_EQ(FRequests.size(), 1u);
  EXPECT_EQ(FRequests[0].Kind, TFileDialogRequest::TKind::Open);
  EXPECT_EQ(FRequests[0].Filter, "Python|*.py|Text|*.txt|All|*.*");
  EXPECT_EQ(TNamedShareMemory::Read("editor.fullname"), file);
  EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "blink.py");
  // The file's "\n" comes back as "\r\n", and one "\r\n" is added at the end even though the file
  // had no final line break.
  EXPECT_EQ(TNamedShareMemory::Read("editor.text"), "print('안녕')\r\nled(1)\r\n");
  EXPECT_EQ(Script(*FEditor, "window.opened").toString().toStdString(), "editor|blink.py|print('안녕')\r\nled(1)\r\n");
  // The lesson page's on_open keeps only the tag, so "editor" alone shows it was called.
  EXPECT_TRUE(webtest::WaitFor([&] { return webtest::RunScript(*lesson.Chromium()->page(), "window.opened || ''").toString() == "editor"; }));
}

TEST_F(FmEditorTest, OpenFileThatChangesNothingOrCallsNoPage) {
  ShowEditor();
  const std::string python = FFolder / "ok.py";
  webtest::WriteFile(python, "x = 1");
  const std::string latin1 = FFolder / "latin1.py";
  webtest::WriteFile(latin1, "s = 'caf\xe9'");
  const std::string huge = FFolder / "huge.py";
  // One byte over kMaxLength, the least that the slot refuses.
  webtest::WriteFile(huge, std::string(TNamedShareMemory::kMaxLength + 1, 'x'));

  // Traced: tag "svg" asks no dialog and leaves "old". A cancel asks once and leaves the slots
  // emptied. The injected handler still loads "x = 1\r\n" but runs no script. The Latin-1 byte
  // 0xE9 becomes the replacement bytes EF BF BD.
  const struct {
    const char* Description;
    std::string Message;
    std::optional<std::string> Answer;
    size_t Dialogs;
    std::string Text;        // editor.text afterwards
    std::string Trace;       // a trace line holding this, when not empty
    bool Notice;             // the student is told
  } cases[] = {
      {"another tag is not the editor's", R"j({"Code":"OpenFile","Tag":"svg","Handler":"on_open"})j", python, 0, "old", "", false},
      {"a cancelled dialog leaves the emptied slots", R"j({"Code":"OpenFile","Tag":"editor","Handler":"on_open"})j", std::nullopt, 1, "", "", false},
      {"a handler that is no plain name runs nothing",
       R"j({"Code":"OpenFile","Tag":"editor","Handler":"on_open(\"x\");window.opened='injected';f"})j", python, 1,
       "x = 1\r\n", "is no plain script name", false},
      {"a file that is not UTF-8 opens with replacement characters",
       R"j({"Code":"OpenFile","Tag":"editor","Handler":"nothing_here"})j", latin1, 1, "s = 'caf\xef\xbf\xbd'\r\n", "is not UTF-8", false},
      {"a file longer than the slot is refused with a notice", R"j({"Code":"OpenFile","Tag":"editor","Handler":"on_open"})j", huge, 1,
       "", "does not fit", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Description);
    // Slots, page marker, requests and notices are reset for every case, so no case sees what an
    // earlier one left.
    for (const char* slot : {"editor.fullname", "editor.filename", "editor.text"}) TNamedShareMemory::Write(slot, "old");
    Script(*FEditor, "window.opened = ''");
    FRequests.clear();
    FNotices.clear();
    FAnswer = c.Answer;
    // Made anew for each case, so Matching sees only this case's trace lines.
    foundation::TTraceCapture trace;
    Post(c.Message);
    Settle();
    EXPECT_EQ(FRequests.size(), c.Dialogs);
    EXPECT_EQ(TNamedShareMemory::Read("editor.text"), c.Text);
    // on_open runs in no case: the tag is another one, the dialog is cancelled, the handler is
    // refused or absent, or the file is refused.
    EXPECT_EQ(Script(*FEditor, "window.opened").toString(), "");
    if (!c.Trace.empty()) {
      EXPECT_FALSE(trace.Matching(c.Trace).empty());
    }
    // Only the oversized file tells the student. The injected handler and the Latin-1 file are
    // traced without a notice.
    EXPECT_EQ(FNotices.size(), c.Notice ? 1u : 0u);
  }
}

// The window is never shown here: the file is written from the editor.text slot, with no page
// involved.
TEST_F(FmEditorTest, SaveFileWritesTheSlotAsUTF8WithoutBOM) {
  const std::string file = FFolder / "saved.py";
  TNamedShareMemory::Write("editor.text", "print('안녕')\r\n");
  FAnswer = file;
  Post(R"j({"Code":"SaveFile","Tag":"editor"})j");
  ASSERT_TRUE(webtest::WaitFor([&] { return std::filesystem::exists(file); }));
  // The file holds exactly the slot's bytes. No byte-order mark is put before them, and the "\r\n"
  // line ends are kept.
  EXPECT_EQ(webtest::ReadFile(file), "print('안녕')\r\n");
  ASSERT_EQ(FRequests.size(), 1u);
  EXPECT_EQ(FRequests[0].Kind, TFileDialogRequest::TKind::Save);
  EXPECT_EQ(FRequests[0].Filter, "Python|*.py|Text|*.txt|All|*.*");
}

TEST_F(FmEditorTest, ClosingStoresThePlacementAndHasThePageStoreItsText) {
  ShowEditor();
  // Checked against the default size, the least that a showing gives where the screen allows it.
  EXPECT_GE(FEditor->width(), 800);
  EXPECT_GE(FEditor->height(), 600);
  // The typed text lives only in the page. The slot still holds "old" until closing has the page
  // call save_text.
  Script(*FEditor, "document.getElementById('t').value = 'typed 한글'");
  FEditor->resize(900, 700);
  FEditor->close();
  EXPECT_FALSE(FEditor->isVisible());
  // save_text runs in the page after close returns, so the slot is waited for. A count of 1 shows
  // that closing called it once.
  ASSERT_TRUE(webtest::WaitFor([&] { return TNamedShareMemory::Read("editor.text") == "typed 한글"; }));
  EXPECT_EQ(Script(*FEditor, "window.saved").toInt(), 1);

  // Shown again, it comes back at the size it had, as far as the screen holds it (the test screen
  // may be smaller).
  FEditor->resize(800, 600);
  core::TCore::Obj().View().sp_ShowEditor();
  ASSERT_TRUE(webtest::WaitFor([&] { return FEditor->isVisible(); }));
  const QRect area = FEditor->screen()->availableGeometry();
  // For example, on a 1280 x 720 area the size is 900 x 700, and on an 800 x 600 area it is 800 x
  // 600.
  EXPECT_EQ(FEditor->size(), QSize(std::min(900, area.width()), std::min(700, area.height())));
  EXPECT_TRUE(area.contains(FEditor->geometry()));
}

TEST_F(FmEditorTest, APageWithoutSaveTextIsTracedOnClose) {
  // Overwrites the fixture's page with one that has no save_text, so closing has no page function
  // to call.
  WriteProgramFile("common/edit.html", "<html><body>plain</body></html>");
  ShowEditor();
  foundation::TTraceCapture trace;
  FEditor->close();
  // Closing still completes, and the failed call shows up in the trace rather than as an error.
  EXPECT_TRUE(webtest::WaitFor([&] { return !trace.Matching("save_text").empty(); }));
}

TEST_F(FmEditorTest, UploadEditorStoresTheProgramOnTheBoard) {
  // Without a board nothing is asked, and the student is told why.
  bool asked = false;
  QString offered;
  std::vector<std::string> told;
  FEditor->OnInform = [&](const QString& AText) { told.push_back(AText.toStdString()); };
  // Records whether a name was asked and what was offered. It always answers "a.b.c".
  FEditor->OnTextInput = [&](QWidget*, const QString&, const QString&, const QString& ADefault) {
    asked = true;
    offered = ADefault;
    return std::optional<std::string>("a.b.c");
  };
  Post(R"j({"Code":"UploadEditor"})j");
  Settle();
  // With no board connected, the name question is never reached.
  EXPECT_FALSE(asked);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], foundation::LangText("NoBoardConnected", "연결된 보드가 없어요: 보드를 꽂고 \"보드 연결하기\"를 누르세요"));
  told.clear();

  // Skipped only after the no-board half has run, when the board simulator cannot start here.
  if (const std::string why = boardsim::TBoardSim::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  foundation::TTempFolder flash;
  boardsim::TBoardSim board;
  // Connects the editor to the board as the shell does. Without it the upload would reach no
  // board.
  shell::WireEditorToBoard(*FEditor);
  ASSERT_TRUE(board.Start(flash.Path()));
  ASSERT_TRUE(board.WaitForPrompt());
  board::TSerial::Obj().Connect(board.Path());
  ASSERT_TRUE(webtest::WaitFor([] { return board::TSerial::Obj().Connected(); }));

  // An empty filename makes the editor offer "main.py". The answer "a.b.c" is stored as "a.b.py",
  // the same as BoardFileName gives for it.
  TNamedShareMemory::Write("editor.filename", "");
  // The C++ literal holds x = "a\\b" with two backslashes. The test checks that the board's copy
  // keeps both.
  TNamedShareMemory::Write("editor.text", "print('안녕')\r\nx = \"a\\\\b\"\r\n");
  Post(R"j({"Code":"UploadEditor"})j");
  const std::string stored = flash / "a.b.py";
  // Up to 20 seconds, and only a file with content counts, since the file may exist before its
  // text arrives.
  EXPECT_TRUE(webtest::WaitFor([&] { return std::filesystem::exists(stored) && !webtest::ReadFile(stored).empty(); }, 20000));
  EXPECT_TRUE(asked);
  EXPECT_EQ(offered, "main.py") << "a program without a name is offered the one the board runs at its start";
  ASSERT_EQ(told.size(), 1u) << "the student hears that the program went to the board";
  EXPECT_NE(told[0].find("a.b.py"), std::string::npos) << told[0];
  const std::string text = webtest::ReadFile(stored);
  EXPECT_NE(text.find("print('안녕')"), std::string::npos) << text;
  EXPECT_NE(text.find("x = \"a\\\\b\""), std::string::npos) << text;
  // The serial object is shared by every test, so it is closed so that the next test starts
  // unconnected.
  board::TSerial::Obj().Close();
}

}  // namespace
