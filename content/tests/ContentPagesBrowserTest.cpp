// The bundled pages in the real browser engine, as the program folder holds them: they run without
// a script error both inside the program and opened in a plain browser (no App object), their run
// buttons and command buttons hand the exact text to App, and the ask box of a lesson shows App's
// answer as text, or says that the program is needed.
//
// App here is a small recording object injected before the page's scripts, in the place of the
// program's bridge; the browser itself is the real one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "AppStandIn.h"

namespace fs = std::filesystem;

namespace {

const fs::path kApp = fs::path(ORVEX_APP_DIR).lexically_normal();

QApplication& Application() {
  static int argc = 1;
  static char name[] = "content-pages";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Chromium refuses to run its sandbox as root.
    if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return new QApplication(argc, argv);
  }();
  return *app;
}


// A text as a script's string literal.
std::string Quoted(const std::string& AText) {
  std::string result = "'";
  for (char c : AText) {
    if (c == '\\' || c == '\'') result += '\\';
    result += c;
  }
  return result + "'";
}

class TPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  std::vector<std::string> Errors;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel ALevel, const QString& AMessage, int ALine,
                                const QString& ASource) override {
    if (ALevel == ErrorMessageLevel) {
      Errors.push_back(ASource.toStdString() + ":" + std::to_string(ALine) + ": " + AMessage.toStdString());
    }
  }
};

// Notes every address a page asks for that is not a file of the computer: the pages must work
// with no network.
class TRequestLog : public QWebEngineUrlRequestInterceptor {
 public:
  std::vector<std::string> Outside;

  void interceptRequest(QWebEngineUrlRequestInfo& AInfo) override {
    const QString scheme = AInfo.requestUrl().scheme();
    if (scheme != "file" && scheme != "data" && scheme != "blob") Outside.push_back(AInfo.requestUrl().toString().toStdString());
  }
};

class ContentPagesBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    FProfile = std::make_unique<QWebEngineProfile>();  // off the record: nothing is kept on disk
    FProfile->setUrlRequestInterceptor(&FRequests);
  }
  void TearDown() override {
    FView.reset();
    FPage.reset();
    FProfile.reset();
  }

  // Loads a page of the program folder, with or without the recording App.
  // ASeed runs after the App stand-in and before the page's scripts (it fills slots).
  void Load(const std::string& APath, bool AWithApp, const std::string& AQuery = {}, const std::string& ASeed = {}) {
    FView.reset();
    FPage = std::make_unique<TPage>(FProfile.get());
    FPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    if (AWithApp) {
      QWebEngineScript script;
      script.setInjectionPoint(QWebEngineScript::DocumentCreation);
      script.setWorldId(QWebEngineScript::MainWorld);
      script.setRunsOnSubFrames(true);
      script.setSourceCode(QString::fromUtf8(kRecordingApp) + QString::fromStdString(ASeed));
      FPage->scripts().insert(script);
    }
    // Shown in a view, as the program shows it: the engine holds back animation frames of a page
    // that nobody sees, and the block editor draws and reports its changes in those frames.
    FView = std::make_unique<QWebEngineView>();
    FView->setPage(FPage.get());
    FView->resize(1024, 768);
    FView->show();
    QUrl url = QUrl::fromLocalFile(QString::fromStdString((kApp / APath).string()));
    if (!AQuery.empty()) url.setQuery(QString::fromStdString(AQuery));
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(FPage.get(), &QWebEnginePage::loadFinished, &loop, [&](bool AOk) {
      loaded = AOk;
      loop.quit();
    });
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    FPage->load(url);
    loop.exec();
    ASSERT_TRUE(loaded) << APath;
  }

  QVariant Eval(const std::string& AScript) {
    QEventLoop loop;
    QVariant result;
    FPage->runJavaScript(QString::fromStdString(AScript), [&](const QVariant& AValue) {
      result = AValue;
      loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
  }

  std::string Text(const std::string& AScript) { return Eval(AScript).toString().toStdString(); }

  // Waits until the script gives true (the ask box answers after a short pause). A page without a
  // view counts as hidden, and the engine then runs its timers only once a second.
  bool WaitFor(const std::string& AScript, int ATries = 100) {
    for (int i = 0; i < ATries; ++i) {
      if (Eval(AScript).toBool()) return true;
      QEventLoop pause;
      QTimer::singleShot(20, &pause, &QEventLoop::quit);
      pause.exec();
    }
    return false;
  }

  TRequestLog FRequests;
  std::unique_ptr<QWebEngineProfile> FProfile;
  std::unique_ptr<TPage> FPage;
  std::unique_ptr<QWebEngineView> FView;
};

TEST_F(ContentPagesBrowser, EveryPageRunsWithoutScriptErrorsInAndOutOfTheProgram) {
  std::vector<std::string> pages;
  for (const char* folder : {"common", "OrvexCode", "ImageEditor", "OrvexBlock"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kApp / folder)) {
      if (entry.path().extension() == ".html") pages.push_back(fs::relative(entry.path(), kApp).string());
    }
  }
  ASSERT_GT(pages.size(), 20u);
  for (const std::string& page : pages) {
    for (bool withApp : {false, true}) {
      Load(page, withApp);
      EXPECT_TRUE(FPage->Errors.empty()) << page << (withApp ? " with App: " : " without App: ") << FPage->Errors.front();
    }
  }
  EXPECT_TRUE(FRequests.Outside.empty()) << FRequests.Outside.front();
}

TEST_F(ContentPagesBrowser, RunButtonsAndCommandButtonsHandTheirTextToApp) {
  for (const char* page : {"OrvexCode/English/free.html", "OrvexCode/Korean/index.html", "common/connect_Korean.html"}) {
    Load(page, true);
    const std::string code = Text("document.querySelector('.code-box pre').textContent");
    ASSERT_FALSE(code.empty()) << page;
    Eval("document.querySelector('.code-box .run-button').click()");
    EXPECT_EQ(Text("JSON.stringify(__calls)"), Text("JSON.stringify([['run_code', document.querySelector('.code-box pre').textContent]])")) << page;
    // The connect button asks the program to find the board and stays on the page.
    const std::string before = Text("location.href");
    Eval("__calls = []; document.querySelector('[data-cmd=\"Code=OrvexCodeConnect\"]').click()");
    EXPECT_EQ(Text("JSON.stringify(__calls)"), "[[\"run_cmd\",\"Code=OrvexCodeConnect\"]]") << page;
    EXPECT_EQ(Text("location.href"), before) << page;
  }
}

TEST_F(ContentPagesBrowser, LessonProgramsRunByAClick) {
  // A generated lesson keeps the program of a clickable block in a hidden element that the click
  // reads; the program must reach App exactly, indentation and quotes included.
  for (const char* page : {"OrvexCode/English/s1001.01.html", "OrvexCode/Korean-Dex/s1001.02.html"}) {
    Load(page, true);
    ASSERT_GT(Eval("document.querySelectorAll('pre[onclick]').length").toInt(), 0) << page;
    Eval("document.querySelector('pre[onclick]').click()");
    const std::string expected = Text("JSON.stringify([['run_code', document.getElementById('src_1').textContent]])");
    EXPECT_EQ(Text("JSON.stringify(__calls)"), expected) << page;
    EXPECT_NE(expected.find("Pin("), std::string::npos) << page << ": " << expected;
  }
}

TEST_F(ContentPagesBrowser, OutsideTheProgramPagesSayItIsNeeded) {
  Load("OrvexCode/English/free.html", false);
  EXPECT_TRUE(Eval("document.querySelector('.no-app').classList.contains('shown')").toBool());
  Eval("document.querySelector('.code-box .run-button').click()");
  EXPECT_NE(Text("document.querySelector('.code-box .hint').textContent").find("OrvexCode"), std::string::npos);

  Load("OrvexCode/Korean/s1001.01.html", false);
  EXPECT_TRUE(Eval("document.querySelector('.ask-box input').disabled").toBool());
  EXPECT_NE(Text("document.querySelector('.ask-box .answer').textContent").find("OrvexCode"), std::string::npos);
}

TEST_F(ContentPagesBrowser, AskBoxShowsTheAnswerAsText) {
  const struct {
    const char* description;
    const char* question;
    const char* shown;  // in the answer area
  } cases[] = {
      {"an answer", "How do I make the LED blink?", "answer: How do I make the LED blink?"},
      {"markup in the answer stays text", "<b>bold</b>", "answer: <b>bold</b>"},
      {"no answer", "nothing", "Sorry, no answer was found. Try other words, or ask your teacher."},
  };
  Load("OrvexCode/English/s1001.02.html", true);
  for (const auto& c : cases) {
    Eval("__calls = []; var box = document.querySelector('.ask-box'); box.querySelector('input').value = " +
         Quoted(c.question) + "; box.querySelector('button').click()");
    ASSERT_TRUE(WaitFor("__calls.length == 1 && !document.querySelector('.ask-box button').disabled")) << c.description;
    EXPECT_EQ(Text("__calls[0][1]"), c.question) << c.description;
    EXPECT_EQ(Text("document.querySelector('.ask-box .answer').textContent"), c.shown) << c.description;
    EXPECT_EQ(Eval("document.querySelectorAll('.ask-box .answer *').length").toInt(), 0) << c.description;
  }
}

TEST_F(ContentPagesBrowser, HomePageGreetsTheUserOfItsAddressAsText) {
  Load("OrvexCode/English/index.html", true, "gcodes=AB12&user_id=%3Cimg%20src%3Dx%3Ekim");
  EXPECT_EQ(Text("document.querySelector('.hello').textContent"), "Hello, <img src=x>kim! Welcome back.");
  EXPECT_EQ(Eval("document.querySelectorAll('.site-header img').length").toInt(), 0);
}

TEST_F(ContentPagesBrowser, AskBoxExamplesAreQuestionsOfTheBundledFaq) {
  // Offline, the program answers from the question file of the program folder; an example the
  // lesson offers should be one of its questions, so that a click on it always gets an answer.
  for (const char* language : {"English", "Korean"}) {
    QFile file(QString::fromStdString((kApp / "common" / "faq" / (std::string("faq_") + language + ".json")).string()));
    if (!file.exists()) GTEST_SKIP() << "no bundled question file in the program folder: " << file.fileName().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
    QJsonParseError error;
    const QJsonDocument faq = QJsonDocument::fromJson(file.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << language << ": " << error.errorString().toStdString();
    QStringList questions;
    const QJsonArray pairs = faq.object().value("pairs").toArray();
    ASSERT_FALSE(pairs.isEmpty()) << language;
    for (const QJsonValue& pair : pairs) {
      const QJsonValue question = pair.toObject().value("question");
      const QJsonArray list = question.isArray() ? question.toArray() : QJsonArray{question};
      for (const QJsonValue& text : list) questions << text.toString().trimmed().toLower();
      EXPECT_FALSE(pair.toObject().value("answer").toString().trimmed().isEmpty()) << language;
    }
    Load(std::string("OrvexCode/") + language + "/s1001.01.html", true);
    const QStringList examples =
        Eval("Array.from(document.querySelectorAll('.ask-box .examples a')).map(a => a.textContent).join('\\n')")
            .toString()
            .split('\n');
    ASSERT_FALSE(examples.isEmpty()) << language;
    for (const QString& example : examples) {
      EXPECT_TRUE(questions.contains(example.trimmed().toLower())) << language << ": " << example.toStdString();
    }
  }
}

// The code editor page, its slots holding a program with Korean text, quotes and a backslash.
const char* const kEditorSlots =
    "__slots['editor.filename'] = 'blink.py';"
    "__slots['editor.text'] = 'import pins\\n# LED 켜기\\nprint(\"a\\\\\\\\b\")\\n';";

TEST_F(ContentPagesBrowser, EditorShowsTheSlotTextAndSaveTextWritesItBack) {
  Load("common/edit.html", true, "language=English", kEditorSlots);
  EXPECT_EQ(Text("codeEditor.state.doc.toString()"), "import pins\n# LED 켜기\nprint(\"a\\\\b\")\n");
  EXPECT_EQ(Text("document.querySelector('.filename').textContent"), "blink.py");

  // Typed at the end of the text, as a keyboard (or an input method) would.
  Eval("codeEditor.focus(); codeEditor.dispatch({selection: {anchor: codeEditor.state.doc.length}});"
       "document.execCommand('insertText', false, 'pins.led(True) # 켜요')");
  const std::string typed = "import pins\n# LED 켜기\nprint(\"a\\\\b\")\npins.led(True) # 켜요";
  ASSERT_EQ(Text("codeEditor.state.doc.toString()"), typed);
  Eval("__slots['editor.text'] = 'old'");
  EXPECT_TRUE(Eval("save_text()").toBool());
  EXPECT_EQ(Text("__slots['editor.text']"), typed);
  // The slot also follows the typing by itself, for the help request and the upload.
  Eval("__slots['editor.text'] = 'old'; codeEditor.dispatch({changes: {from: 0, insert: '#'}})");
  EXPECT_TRUE(WaitFor("__slots['editor.text'] === codeEditor.state.doc.toString()"));
  EXPECT_TRUE(FPage->Errors.empty()) << FPage->Errors.front();
}

TEST_F(ContentPagesBrowser, EditorButtonsSendTheirRequestsWithTheTextStored) {
  const struct {
    const char* description;
    const char* action;
    const char* calls;  // JSON of the recorded calls
  } cases[] = {
      {"open names the page's handler", "open", R"([["run_cmd","Code=OpenFile/Tag=editor/Handler=on_open_file"]])"},
      {"save", "save", R"([["run_cmd","Code=SaveFile/Tag=editor"]])"},
      {"upload to the board", "upload", R"([["run_cmd","Code=UploadEditor"]])"},
      {"run hands the text itself", "run", R"([["run_code","x = 1\n"]])"},
  };
  for (const auto& c : cases) {
    Load("common/edit.html", true, "language=English", "__slots['editor.text'] = 'x = 0\\n';");
    Eval("codeEditor.dispatch({changes: {from: 4, to: 5, insert: '1'}}); __slots['editor.text'] = '';"
         "document.querySelector('[data-action=" + std::string(c.action) + "]').click()");
    EXPECT_EQ(Text("JSON.stringify(__calls)"), c.calls) << c.description;
    // The window reads the slot for every request: it holds the text as shown.
    EXPECT_EQ(Text("__slots['editor.text']"), "x = 1\n") << c.description;
  }
}

TEST_F(ContentPagesBrowser, EditorLoadsTheOpenedFileWhenTheWindowCallsItsHandler) {
  Load("common/edit.html", true, "language=Korean", kEditorSlots);
  // The window fills the slots from the chosen file, then runs the handler named in "OpenFile".
  Eval("__slots['editor.filename'] = '새 파일.py'; __slots['editor.text'] = 'print(\"안녕\")\\n'; on_open_file('editor')");
  EXPECT_EQ(Text("codeEditor.state.doc.toString()"), "print(\"안녕\")\n");
  EXPECT_EQ(Text("document.querySelector('.filename').textContent"), "새 파일.py");
  // A call for another tag is not the editor's.
  Eval("__slots['editor.text'] = 'other'; on_open_file('svg')");
  EXPECT_EQ(Text("codeEditor.state.doc.toString()"), "print(\"안녕\")\n");

  // Open pressed right after typing: the store that follows typing must not overwrite the file's
  // text, which the window writes while the dialog is open.
  Eval("codeEditor.dispatch({changes: {from: 0, insert: '# typed\\n'}});"
       "document.querySelector('[data-action=open]').click();"
       "__slots['editor.filename'] = 'b.py'; __slots['editor.text'] = 'from file'");
  QEventLoop pause;  // longer than the page waits after typing before it stores the text
  QTimer::singleShot(800, &pause, &QEventLoop::quit);
  pause.exec();
  Eval("on_open_file('editor')");
  EXPECT_EQ(Text("codeEditor.state.doc.toString()"), "from file");
}

TEST_F(ContentPagesBrowser, EditorKeepsAProgramTooLongForTheSlotAndSaysSo) {
  Load("common/edit.html", true, "language=English", kEditorSlots);
  // 16383 UTF-16 code units fit a slot; one more does not (a Korean letter is one unit).
  Eval("window.__fits = '가'.repeat(16383); codeEditor.dispatch({changes: {from: 0, to: codeEditor.state.doc.length, insert: __fits}})");
  EXPECT_TRUE(Eval("save_text()").toBool());
  EXPECT_FALSE(Eval("document.querySelector('.message-bar').classList.contains('shown')").toBool());

  Eval("window.__long = __fits + 'x'; codeEditor.dispatch({changes: {from: 0, to: codeEditor.state.doc.length, insert: __long}})");
  EXPECT_FALSE(Eval("save_text()").toBool());
  EXPECT_TRUE(Eval("__slots['editor.text'] === __fits").toBool()) << "the slot keeps its last text";
  EXPECT_TRUE(Eval("codeEditor.state.doc.toString() === __long").toBool()) << "the editor keeps the student's text";
  EXPECT_TRUE(Eval("document.querySelector('.message-bar').classList.contains('warn')").toBool());
  EXPECT_NE(Text("document.querySelector('.message-bar').textContent").find("too long"), std::string::npos);
  // No request that would act on the older text in the slot.
  Eval("__calls = []; document.querySelector('[data-action=save]').click(); document.querySelector('[data-action=upload]').click()");
  EXPECT_EQ(Text("JSON.stringify(__calls)"), "[]");

  // The window loads the page again at its next showing: the long text is still there.
  Load("common/edit.html", true, "language=English", "__slots['editor.text'] = '가'.repeat(16383);");
  EXPECT_EQ(Eval("codeEditor.state.doc.length").toInt(), 16384);
  EXPECT_TRUE(Eval("document.querySelector('.message-bar').classList.contains('warn')").toBool());
  // Once it is short enough again, the slot takes it and the message goes.
  Eval("codeEditor.dispatch({changes: {from: 0, to: 2}})");
  EXPECT_TRUE(Eval("save_text()").toBool());
  EXPECT_EQ(Eval("__slots['editor.text'].length").toInt(), 16382);
  EXPECT_FALSE(Eval("document.querySelector('.message-bar').classList.contains('shown')").toBool());
}

TEST_F(ContentPagesBrowser, ImageEditorKeepsItsDrawingInTheSlot) {
  Load("ImageEditor/index.html", true, "language=English",
       "__slots['svg.text'] = '<svg width=\"640\" height=\"480\" xmlns=\"http://www.w3.org/2000/svg\"><g><title>Layer 1</title>"
       "<rect id=\"sun\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"#ffd166\"/></g></svg>';");
  EXPECT_EQ(Eval("document.querySelectorAll('#svgcontent rect').length").toInt(), 1);
  Eval("svgCanvas.createSVGElement({element: 'circle', attr: {id: 'moon', cx: 100, cy: 100, r: 20, fill: '#3a7bd5'}});"
       "__slots['svg.text'] = ''");
  EXPECT_TRUE(Eval("save_text()").toBool());
  const std::string saved = Text("__slots['svg.text']");
  EXPECT_NE(saved.find("<rect"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<circle"), std::string::npos) << saved;
  Eval("__calls = []; __slots['svg.text'] = ''; document.querySelector('[data-action=save]').click()");
  EXPECT_EQ(Text("JSON.stringify(__calls)"), R"([["run_cmd","Code=SaveFile/Tag=svg"]])");
  EXPECT_EQ(Text("__slots['svg.text']"), saved);

  // A box drawn with the mouse: chosen tool, press, drag, release.
  Eval("document.querySelector('[data-mode=rect]').click();"
       "var area = document.querySelector('.drawing'), box = area.getBoundingClientRect();"
       "function mouse(type, x, y) { area.dispatchEvent(new MouseEvent(type, {bubbles: true, button: 0, buttons: type === 'mouseup' ? 0 : 1,"
       "  clientX: box.left + x, clientY: box.top + y})); }"
       "mouse('mousedown', 200, 200); mouse('mousemove', 260, 240); mouse('mousemove', 320, 280); mouse('mouseup', 320, 280);");
  EXPECT_EQ(Eval("document.querySelectorAll('#svgcontent rect').length").toInt(), 2);
  EXPECT_TRUE(Eval("save_text()").toBool());
  EXPECT_NE(Text("__slots['svg.text']").find("width=\"120\""), std::string::npos) << Text("__slots['svg.text']");
  EXPECT_TRUE(FPage->Errors.empty()) << FPage->Errors.front();

  // A slot that holds no picture starts a new one, and says so.
  Load("ImageEditor/index.html", true, "language=English", "__slots['svg.text'] = 'not a picture';");
  EXPECT_EQ(Eval("document.querySelectorAll('#svgcontent rect, #svgcontent circle').length").toInt(), 0);
  EXPECT_TRUE(Eval("document.querySelector('.message-bar').classList.contains('warn')").toBool());
}

// Blocks placed by script, as JSON of the block library, and the program they make.
TEST_F(ContentPagesBrowser, BlockEditorGeneratesMicroPythonForTheBoard) {
  const struct {
    const char* description;
    const char* blocks;
    const char* program;
  } cases[] = {
      {"the LED blinks forever",
       R"({"type":"orvex_forever","inputs":{"DO":{"block":{"type":"orvex_led","fields":{"STATE":"ON"},"next":{"block":{"type":"orvex_sleep","inputs":{"SECONDS":{"block":{"type":"math_number","fields":{"NUM":0.5}}}},"next":{"block":{"type":"orvex_led","fields":{"STATE":"OFF"}}}}}}}}})",
       "from machine import Pin\nimport pins\nimport time\n\nwhile True:\n    Pin(pins.LED, Pin.OUT).value(1)\n    time.sleep(0.5)\n"
       "    Pin(pins.LED, Pin.OUT).value(0)\n"},
      {"the button decides",
       R"({"type":"controls_if","extraState":{"hasElse":true},"inputs":{"IF0":{"block":{"type":"orvex_button"}},"DO0":{"block":{"type":"orvex_pin_write","fields":{"PIN":4,"VALUE":"1"}}},"ELSE":{"block":{"type":"orvex_sleep_ms","inputs":{"MS":{"block":{"type":"math_number","fields":{"NUM":200}}}}}}}})",
       "from machine import Pin\nimport values\nimport time\n\nif Pin(values.BUTTON, Pin.IN).value() == 1:\n    Pin(4, Pin.OUT).value(1)\nelse:\n    time.sleep_ms(int(200))\n"},
      // MicroPython takes only ASCII names: a Korean variable name is spelt out in its UTF-8 bytes.
      {"light level, variables and print",
       R"({"type":"controls_repeat_ext","inputs":{"TIMES":{"block":{"type":"math_number","fields":{"NUM":3}}},"DO":{"block":{"type":"variables_set","fields":{"VAR":{"id":"v1"}},"inputs":{"VALUE":{"block":{"type":"orvex_light"}}},"next":{"block":{"type":"text_print","inputs":{"TEXT":{"block":{"type":"variables_get","fields":{"VAR":{"id":"v1"}}}}}}}}}}})",
       "from machine import Pin\nfrom machine import ADC\nimport values\n\n_EB_B9_9B = None\n\nfor count in range(3):\n    _EB_B9_9B = ADC(Pin(values.LIGHT)).read()\n    print(_EB_B9_9B)\n"},
      {"a pin read in a while loop with a condition",
       R"({"type":"controls_whileUntil","fields":{"MODE":"WHILE"},"inputs":{"BOOL":{"block":{"type":"logic_compare","fields":{"OP":"EQ"},"inputs":{"A":{"block":{"type":"orvex_pin_read","fields":{"PIN":0}}},"B":{"block":{"type":"math_number","fields":{"NUM":0}}}}}},"DO":{"block":{"type":"text_print","inputs":{"TEXT":{"block":{"type":"text","fields":{"TEXT":"안녕"}}}}}}}})",
       "from machine import Pin\n\nwhile Pin(0, Pin.IN).value() == 0:\n    print('안녕')\n"},
  };
  Load("OrvexBlock/OrvexBlock.html", true, "language=English");
  for (const auto& c : cases) {
    Eval("orvexBlock.workspace.clear(); Blockly.serialization.workspaces.load({variables: [{name: '빛', id: 'v1'}],"
         "blocks: {languageVersion: 0, blocks: [" + std::string(c.blocks) + "]}}, orvexBlock.workspace)");
    EXPECT_EQ(Text("orvexBlock.program()"), c.program) << c.description;
    // The program beside the blocks follows the workspace's change events, which come a moment later.
    EXPECT_TRUE(WaitFor("document.querySelector('.code pre').textContent === orvexBlock.program()", 500)) << c.description;
    Eval("__calls = []; document.querySelector('[data-action=run]').click()");
    EXPECT_EQ(Text("JSON.stringify(__calls)"), Text("JSON.stringify([['run_code', orvexBlock.program()]])")) << c.description;
  }
  EXPECT_TRUE(FPage->Errors.empty()) << FPage->Errors.front();
}

TEST_F(ContentPagesBrowser, BlockEditorSavesAndOpensItsWorkspace) {
  Load("OrvexBlock/OrvexBlock.html", true, "language=Korean");
  const std::string program = Text("orvexBlock.program()");
  ASSERT_NE(program.find("while True:"), std::string::npos) << program;
  Eval("document.querySelector('[data-action=save]').click()");
  ASSERT_EQ(Eval("__calls.length").toInt(), 1);
  EXPECT_EQ(Text("__calls[0][0]"), "saveOrvexBlock");
  const std::string xml = Text("__calls[0][1]");
  EXPECT_EQ(xml.rfind("<xml", 0), 0u) << xml;

  // The saved text brings the same program back; a file that is no workspace changes nothing.
  Eval("window.__xml = __calls[0][1]; window.__json = JSON.stringify(Blockly.serialization.workspaces.save(orvexBlock.workspace))");
  const struct {
    const char* description;
    const char* text;  // a script giving the file's text
    bool loads;
  } cases[] = {
      {"the saved XML", "__xml", true},
      {"the JSON of the blocks", "__json", true},
      {"plain text", "\"print('hello')\"", false},
      {"broken XML", "'<xml><block type=\"orvex_led\">'", false},
      {"XML of something else", "'<html><body></body></html>'", false},
      {"an unknown block", "'<xml xmlns=\"https://developers.google.com/blockly/xml\"><block type=\"no_such_block\"></block></xml>'", false},
      {"JSON without blocks", "'{\"a\": 1}'", false},
  };
  for (const auto& c : cases) {
    Eval("orvexBlock.workspace.clear()");
    if (!c.loads) Eval("orvexBlock.loadWorkspace(__xml)");
    EXPECT_EQ(Eval("orvexBlock.loadWorkspace(" + std::string(c.text) + ")").toBool(), c.loads) << c.description;
    EXPECT_EQ(Text("orvexBlock.program()"), program) << c.description;
  }
  EXPECT_TRUE(FPage->Errors.empty()) << FPage->Errors.front();
}

TEST_F(ContentPagesBrowser, BlockEditorSpeaksTheLanguageOfItsAddress) {
  const struct {
    const char* query;
    const char* category;  // the first category of the toolbox
    const char* run;
    const char* ifWord;    // the library's own words
  } cases[] = {
      {"language=English", "Board", "Run", "if"},
      {"language=Korean", "보드", "실행", "만약"},
  };
  for (const auto& c : cases) {
    Load("OrvexBlock/OrvexBlock.html", true, c.query);
    EXPECT_EQ(Text("document.querySelector('.blocklyToolboxCategoryLabel').textContent"), c.category) << c.query;
    EXPECT_EQ(Text("document.querySelector('[data-action=run] .label').textContent"), c.run) << c.query;
    EXPECT_EQ(Text("Blockly.Msg.CONTROLS_IF_MSG_IF"), c.ifWord) << c.query;
  }
  // Outside the program the buttons say that it is needed instead of failing.
  Load("OrvexBlock/OrvexBlock.html", false, "language=English");
  Eval("document.querySelector('[data-action=run]').click()");
  EXPECT_NE(Text("document.querySelector('.message-bar').textContent").find("OrvexCode"), std::string::npos);
  EXPECT_TRUE(FPage->Errors.empty()) << FPage->Errors.front();
}

TEST_F(ContentPagesBrowser, SimulatedBoardFollowsTheScriptItIsSent) {
  Load("common/simulation/Board/index.html", true);
  EXPECT_EQ(Text("JSON.stringify(board.state())"), R"({"led":false,"button":false,"light":0,"said":""})");
  // The window runs a lesson's script in the page as it is.
  Eval("board.led(true); board.button(true); board.light(5000); board.say('<b>hi</b>')");
  EXPECT_EQ(Text("JSON.stringify(board.state())"), R"({"led":true,"button":true,"light":4095,"said":"<b>hi</b>"})");
  EXPECT_EQ(Text("document.getElementById('led-glow').getAttribute('opacity')"), "1");
  EXPECT_TRUE(Eval("document.getElementById('button').classList.contains('pressed')").toBool());
  EXPECT_EQ(Text("document.querySelector('.said').textContent"), "<b>hi</b>");
  EXPECT_EQ(Eval("document.querySelectorAll('.said *').length").toInt(), 0);
  // A level that is no number leaves the sensor as it was.
  Eval("board.light('dark')");
  EXPECT_EQ(Eval("board.state().light").toInt(), 4095);

  // A play shows its steps in turn, and a reset stops it.
  Eval("board.reset(); window.__seen = []; board.play([{led: true, wait: 60}, {led: false, light: 100, wait: 60}], 2)"
       ".then(function (done) { __seen.push(done); })");
  EXPECT_TRUE(WaitFor("board.state().led === true", 1000));
  EXPECT_TRUE(WaitFor("board.state().led === false && board.state().light === 100", 1000));
  EXPECT_TRUE(WaitFor("__seen.length === 1 && __seen[0] === true", 1000));
  Eval("window.__seen = []; board.play([{led: true, wait: 40}, {led: false, wait: 40}], Infinity)"
       ".then(function (done) { __seen.push(done); }); board.reset()");
  EXPECT_TRUE(WaitFor("__seen.length === 1 && __seen[0] === false", 1000));
  EXPECT_FALSE(Eval("board.state().led").toBool());
  EXPECT_TRUE(FPage->Errors.empty()) << FPage->Errors.front();
}

}  // namespace
