// The windows with the program's own pages, as the program folder holds them: typing into the code
// editor and closing it keeps the text, opening and saving files through the page's buttons, and
// the block web editor opened from the main window, generating a program that runs on the
// simulated board.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>

#include "TempFolder.h"
#include "WebTestSupport.h"
#include "boardsim/support/BoardSim.h"
#include "foundation/Folders.h"
#include "foundation/NamedShareMemory.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/shell/BoardLink.h"
#include "orvexcode/shell/Commands.h"
#include "orvexcode/shell/FmMainOfOrvexCode.h"
#include "orvexcode/shell/Pendalo.h"
#include "orvexcode/web/frWeb.h"
#include "orvexcode/windows/FmEditor.h"
#include "orvexcode/windows/FmOrvexBlock.h"

namespace {

using foundation::TNamedShareMemory;
using webtest::WaitFor;
using windows::TFileDialogRequest;

// Fixture for the pages that ship in the program folder. Unlike TWindowsTest, each test needs the
// built page bundles and is skipped without them.
class WindowPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A function-local static, so one data folder serves the whole test program. Pointing
    // XDG_DATA_HOME at it keeps what the windows store out of the user's own data folder.
    static const foundation::TTempFolder data;
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    webtest::EnsureWebApp();
  }
  void SetUp() override {
    // Skipping, rather than failing, lets the suite run where only the C++ targets were built.
    if (!foundation::FileExists(foundation::AppFolder() + "common/edit.bundle.js")) {
      GTEST_SKIP() << "the page bundles are not built (webpages/setup.sh, then the page_bundles target)";
    }
    core::SetProductName("OrvexCode");
    core::SetCountry("Select", "English");
    core::SetUseLocalContent(true);
  }
  // Runs a script in the window's page and returns its result. It is used both to drive the page
  // and to inspect it.
  static QVariant Script(windows::TWebWindow& AWindow, const QString& AScript) {
    return webtest::RunScript(*AWindow.frWeb().Chromium()->page(), AScript);
  }
  static bool Ready(windows::TWebWindow& AWindow, const QString& ACheck) {
    // Polls ACheck in the page until it is true, with a limit of 20000 passed to WaitFor.
    return WaitFor([&] { return Script(AWindow, ACheck).toBool(); }, 20000);
  }
  // Temporary folder for the files the tests open and save through the page buttons.
  foundation::TTempFolder FFolder;
};

TEST_F(WindowPagesTest, TheCodeEditorKeepsWhatIsTypedAndOpensAndSavesThroughItsButtons) {
  // Both slots are reset so the editor starts from known text. The Ready check below waits for
  // exactly this text.
  TNamedShareMemory::Write("editor.filename", "");
  TNamedShareMemory::Write("editor.text", "print('start')\n");
  windows::TfmEditor editor;
  std::optional<std::string> answer;
  // The window's file dialog is replaced by whatever answer holds at the time, so the page buttons
  // get a path without a real dialog.
  editor.OnFileDialog = [&](QWidget*, const TFileDialogRequest&) { return answer; };
  core::TCore::Obj().View().sp_ShowEditor();
  ASSERT_TRUE(Ready(editor, "!!window.codeEditor && window.codeEditor.state.doc.toString() === \"print('start')\\n\""));

  // Real keys into CodeMirror, at the end of the program.
  Script(editor, "codeEditor.focus(); codeEditor.dispatch({selection: {anchor: codeEditor.state.doc.length}})");
  // QTest::keyClicks sends real key events, so they go to the widget that takes keyboard input for
  // the web view.
  QWidget* keys = editor.frWeb().Chromium()->focusProxy();
  ASSERT_NE(keys, nullptr);
  QTest::keyClicks(keys, "x = 42");
  ASSERT_TRUE(WaitFor([&] { return Script(editor, "codeEditor.state.doc.toString()").toString().endsWith("x = 42"); }));
  // Closing the window is what stores the text. The slot then holds the start text followed by
  // what was typed.
  editor.close();
  EXPECT_TRUE(WaitFor([] { return TNamedShareMemory::Read("editor.text") == "print('start')\nx = 42"; }));

  // The page's open button: the window's dialog, then the page shows the file.
  const std::string file = FFolder / "hello.py";
  // The Korean text checks that non-ASCII text survives the trip from file to page.
  webtest::WriteFile(file, "print('안녕')\n");
  answer = file;
  // This marker lives only in the current page. The check below waits until it is gone, which
  // means ShowEditor has loaded a fresh page, so the open button is not clicked on the old one.
  Script(editor, "window.earlierShowing = true");
  core::TCore::Obj().View().sp_ShowEditor();
  ASSERT_TRUE(Ready(editor, "!window.earlierShowing && !!window.codeEditor && document.readyState === 'complete'"));
  Script(editor, "document.querySelector('[data-action=open]').click()");
  ASSERT_TRUE(WaitFor([&] { return Script(editor, "codeEditor.state.doc.toString()").toString() == "print('안녕')\n"; }));
  EXPECT_EQ(Script(editor, "document.querySelector('.filename').textContent").toString(), "hello.py");

  // The save button writes what the editor holds.
  Script(editor, "codeEditor.dispatch({changes: {from: 0, insert: '# 저장\\n'}})");
  // The same dialog stub now answers with the save path. The expected file is the inserted line
  // followed by the opened file's text.
  answer = FFolder / "saved.py";
  Script(editor, "document.querySelector('[data-action=save]').click()");
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(*answer); }));
  EXPECT_EQ(webtest::ReadFile(*answer), "# 저장\nprint('안녕')\n");
}

TEST_F(WindowPagesTest, TheBlockEditorFromTheMainWindowRunsItsProgramOnTheBoardAndSavesItsBlocks) {
  // Unavailable returns a reason. Empty text means the simulator can run here.
  if (const std::string why = boardsim::TBoardSim::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  foundation::TTempFolder flash;
  boardsim::TBoardSim board;
  ASSERT_TRUE(board.Start(flash.Path()));
  ASSERT_TRUE(board.WaitForPrompt());

  shell::TfmMainOfOrvexCode main;
  // The commands connect the view to the serial board link. OnShowBlockEditor makes the command
  // open the block window through ShowSingle.
  shell::TCommands commands(core::TCore::Obj().View(), shell::SerialBoardLink(), shell::TPendalo::Obj());
  core::SetCountry("Select", "English");
  core::SetUseLocalContent(true);
  commands.OnShowBlockEditor = [] { windows::TfmOrvexBlock::ShowSingle(); };
  board::TSerial::Obj().Connect(board.Path());
  ASSERT_TRUE(WaitFor([] { return board::TSerial::Obj().Connected(); }));
  // Drains what the board has already sent, so the later search for "42" only sees output that
  // follows Run.
  board::TSerial::Obj().GetText();

  std::string program, output, saved;
  bool made = false;
  const std::string xmlFile = FFolder / "blocks.xml";
  // OnCreated hands over the new window. The test's work is queued with singleShot(0), so it runs
  // from the event loop inside the modal wait and not inside the creation call.
  windows::TfmOrvexBlock::OnCreated = [&](windows::TfmOrvexBlock& AWindow) {
    made = true;
    AWindow.OnFileDialog = [&](QWidget*, const TFileDialogRequest&) { return std::optional<std::string>(xmlFile); };
    QTimer::singleShot(0, &AWindow, [&, window = &AWindow] {
      ASSERT_TRUE(Ready(*window, "!!window.orvexBlock && document.readyState === 'complete'"));
      // Blocks placed by script: a variable set to 6 * 7, a short wait, and the variable printed.
      Script(*window, R"js(orvexBlock.workspace.clear();
        Blockly.serialization.workspaces.load({blocks: {languageVersion: 0, blocks: [{type: 'variables_set', x: 20, y: 20,
          fields: {VAR: {name: 'x'}},
          inputs: {VALUE: {block: {type: 'math_arithmetic', fields: {OP: 'MULTIPLY'},
            inputs: {A: {block: {type: 'math_number', fields: {NUM: 6}}}, B: {block: {type: 'math_number', fields: {NUM: 7}}}}}}},
          next: {block: {type: 'orvex_sleep_ms', inputs: {MS: {block: {type: 'math_number', fields: {NUM: 10}}}},
            next: {block: {type: 'text_print', inputs: {TEXT: {block: {type: 'variables_get', fields: {VAR: {name: 'x'}}}}}}}}}}]},
          variables: [{name: 'x', id: 'x'}]}, orvexBlock.workspace);)js");
      // The generated program is kept for the checks at the end. They expect the multiplication,
      // the sleep and the print, in that order.
      program = Script(*window, "orvexBlock.program()").toString().toStdString();
      Script(*window, "document.querySelector('[data-action=run]').click()");
      // Serial text is gathered across polls, because one GetText call may hold only part of the
      // output.
      WaitFor([&] {
        output += board::TSerial::Obj().GetText();
        return output.find("42") != std::string::npos;
      }, 20000);
      // The save button writes to xmlFile through the stubbed dialog. The test waits for the file
      // before reading it.
      Script(*window, "document.querySelector('[data-action=save]').click()");
      WaitFor([&] { return std::filesystem::exists(xmlFile); });
      saved = webtest::ReadFile(xmlFile);
      // Closing ends the modal show. Instance() then becomes null, which lets the wait below
      // finish.
      window->close();
    });
  };
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"OrvexBlock"})j");
  // The commands' handler waits in the modal show until the window is closed: the whole run
  // happens inside the wait.
  ASSERT_TRUE(WaitFor([&] { return made && windows::TfmOrvexBlock::Instance() == nullptr; }, 60000));
  // Resets the static hook, so later block windows in the same process do not run this lambda,
  // which refers to locals of this test.
  windows::TfmOrvexBlock::OnCreated = nullptr;

  EXPECT_NE(program.find("import time"), std::string::npos) << program;
  EXPECT_NE(program.find("x = 6 * 7\ntime.sleep_ms(int(10))\nprint(x)\n"), std::string::npos) << program;
  EXPECT_NE(output.find("42"), std::string::npos) << output;
  EXPECT_NE(saved.find("<xml"), std::string::npos) << saved;
  EXPECT_NE(saved.find("variables_set"), std::string::npos) << saved;
  // Closes the serial connection before the board simulator, declared earlier, is destroyed at the
  // end of the scope.
  board::TSerial::Obj().Close();
}

}  // namespace
