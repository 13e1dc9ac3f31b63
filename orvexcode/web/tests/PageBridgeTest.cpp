// The App object as pages see it, in the real engine: every call goes through the page channel.
#include "orvexcode/web/PageBridge.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "LocalServer.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "WebTestSupport.h"
#include "foundation/Folders.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/JSExtension.h"
#include "orvexcode/web/WebPage.h"

namespace {

using webtest::RunScript;

// Each test gets a fresh TWebPage showing page.html from FPages. FBus collects every bus message
// that the page's App calls post.
class PageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    webtest::EnsureWebApp();
    FPage = std::make_unique<web::TWebPage>();
    webtest::WriteFile(FPages / "page.html", "<html><body><p>lesson</p></body></html>");
    // Every Call below needs a loaded page that has App, so SetUp fails here if the load never
    // completes.
    ASSERT_TRUE(webtest::LoadAndWait(*FPage, QString::fromStdString("file://" + (FPages / "page.html"))));
  }
  void TearDown() override {
    FPage.reset();
    // Some tests write a QnA settings file, and removing it keeps their endpoint out of later
    // tests.
    std::filesystem::remove(core::SettingsFileName());
  }
  QVariant Call(const QString& AScript) { return RunScript(*FPage, AScript); }
  // Runs the event loop until the posted messages have been delivered.
  void Deliver() { webtest::WaitFor([] { return false; }, 300); }

  // Inside the program folder: only its pages get App.
  foundation::TTempFolder FPages{foundation::AppFolder()};
  webtest::TBusRecorder FBus;
  std::unique_ptr<web::TWebPage> FPage;
};

TEST_F(PageBridgeTest, VersionAndTheObjectsShape) {
  EXPECT_EQ(Call("App.version()").toString(), "1.9");
  EXPECT_EQ(Call("typeof App.run_code + typeof App.ask_to_ai + typeof App.SetString").toString(),
            "functionfunctionfunction");
  // Acting functions such as run_code post to the bus and give the page undefined rather than a
  // status.
  EXPECT_EQ(Call("typeof App.run_code('')").toString(), "undefined") << "acting functions return nothing";
  // A page that replaces prompt() does not cut the channel, and its own prompt stays its own.
  EXPECT_EQ(Call("window.prompt = function () { return 'page'; }; App.version() + prompt('x')").toString(), "1.9page");
}

TEST_F(PageBridgeTest, RequestsReachTheBusUnchanged) {
  // The source mixes quotes, escaped quotes, backslashes, non-ASCII text, a literal backslash-n
  // and a tab, so any re-quoting or escaping along the channel would change it.
  const QString source = QString::fromUtf8("print(\"say \\\"hi\\\"\")\nprint('a\\\\b')\n# 안녕하세요 \\n\tend");
  Call("App.run_cmd('Code=GoLevel/Level=2')");
  // JSON-encoding the source and reading back .s turns it into a script literal that evaluates to
  // exactly the same string in the page.
  Call("App.run_code(" + QString::fromUtf8(QJsonDocument(QJsonObject{{"s", source}}).toJson(QJsonDocument::Compact)) +
       ".s)");
  Call("App.run_text('x = 1'); App.saveOrvexBlock('<xml/>'); App.go_url('./unit2'); App.logout();");
  // The C++ literal gives the script 'lib\\\\main.py', which JavaScript reads as lib\main.py, so
  // exactly one real backslash reaches the bridge.
  Call("App.run_cmd('Code=Upload/Filename=lib\\\\main.py')");
  // The messages are posted, so they reach the recorder only once the event loop has run.
  Deliver();

  // run_cmd's Code picks the message name and its other Name=Value parts become values. The other
  // calls map to fixed messages: run_code carries Source, run_text and saveOrvexBlock carry Text,
  // and go_url carries URL.
  ASSERT_EQ(FBus.Of("GoLevel").size(), 1u);
  EXPECT_EQ(FBus.Of("GoLevel")[0].GetValues("Level"), "2");
  ASSERT_EQ(FBus.Of("RunCode").size(), 1u);
  EXPECT_EQ(FBus.Of("RunCode")[0].GetValues("Source"), source.toStdString());
  ASSERT_EQ(FBus.Of("RunText").size(), 1u);
  EXPECT_EQ(FBus.Of("RunText")[0].GetValues("Text"), "x = 1");
  EXPECT_EQ(FBus.Of("SaveOrvexBlock").at(0).GetValues("Text"), "<xml/>");
  EXPECT_EQ(FBus.Of("LoadURL").at(0).GetValues("URL"), "./unit2");
  EXPECT_EQ(FBus.Of("Logout").size(), 1u);
  ASSERT_EQ(FBus.Of("Upload").size(), 1u);
  EXPECT_EQ(FBus.Of("Upload")[0].GetValues("Filename"), "lib/main.py") << "a backslash stands for a slash";
}

TEST_F(PageBridgeTest, LoadReadsOnlyTheLessonFolder) {
  // The secret file is the target of the cases that step out of the load folder, and each of those
  // cases must read as the empty string.
  const std::string root = web::TJSExtension::LoadRoot();
  webtest::WriteFile(root + "bridge_test/lesson.py", "print('레슨')\n");
  webtest::WriteFile(foundation::AppFolder() + "OrvexCode/bridge_test_secret.txt", "secret");
  struct {
    const char* Description;
    const char* Name;
    const char* Expected;
  } cases[] = {
      // The loader ends every line with CR LF.
      {"a plain name", "bridge_test/lesson.py", "print('레슨')\r\n"},
      {"a name with a leading ./", "./bridge_test/lesson.py", "print('레슨')\r\n"},
      {"everything up to the first ./ goes", "x/./bridge_test/lesson.py", "print('레슨')\r\n"},
      {"a missing file", "bridge_test/none.py", ""},
      {"a step out of the folder", "bridge_test/../../bridge_test_secret.txt", ""},
      {"a step out after the ./", "./../bridge_test_secret.txt", ""},
      {"an absolute path", "/etc/hostname", ""},
  };
  // Everything up to and including the first "./" is cut, so "x/./bridge_test/lesson.py" reads the
  // same file. A missing file, a step out of the folder or an absolute path gives "".
  for (const auto& c : cases) {
    // Each name is passed as a JSON string literal, so its dots, slashes and non-ASCII text reach
    // App.load untouched.
    EXPECT_EQ(Call(QString("App.load(%1)").arg(QString::fromUtf8(
                       QJsonDocument(QJsonObject{{"n", c.Name}}).toJson(QJsonDocument::Compact)) + ".n"))
                  .toString()
                  .toStdString(),
              c.Expected)
        << c.Description;
  }
  // These files live in the real program folder rather than a temporary one, so they must be
  // removed by hand.
  std::filesystem::remove_all(root + "bridge_test");
  std::filesystem::remove(foundation::AppFolder() + "OrvexCode/bridge_test_secret.txt");
}

TEST_F(PageBridgeTest, SharedSlotsCarryTextBetweenPages) {
  // A slot that was never written reads as the empty string, not as null.
  EXPECT_EQ(Call("App.GetString('bridge.test.unwritten')").toString(), "");
  Call("App.SetString('bridge.test.slot', 'print(\"한글\")')");
  EXPECT_EQ(Call("App.GetString('bridge.test.slot')").toString(), QString::fromUtf8("print(\"한글\")"));
  // A slot written by the page is readable from C++ through TJSExtension::GetString under the same
  // name.
  EXPECT_EQ(web::TJSExtension::GetString("bridge.test.slot"), "print(\"한글\")") << "the native side reads the same slot";
}

TEST_F(PageBridgeTest, WrongArgumentsGetTheNeutralAnswerAndATrace) {
  // A wrong argument count or type posts nothing and returns the function's neutral value. That is
  // undefined for acting functions, "" for readers and an empty list for port_list, and a trace
  // names the function and the count it expects.
  foundation::TTraceCapture trace;
  struct {
    const char* Description;
    const char* Script;
    QVariant Expected;
  } cases[] = {
      {"run_code without its source", "App.run_code()", QVariant()},
      {"run_code of a number", "App.run_code(5)", QVariant()},
      {"run_cmd with two commands", "App.run_cmd('Code=GoLevel/Level=1', 'Code=GoLevel/Level=2')", QVariant()},
      {"SetString with one argument", "App.SetString('bridge.test.one')", QVariant()},
      {"load of an object", "App.load({})", QVariant("")},
      {"GetString of null", "App.GetString(null)", QVariant("")},
      {"port_list with an argument", "App.port_list('x')", QVariant("{\"count\": 0}")},
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.Script), c.Expected) << c.Description;
  Deliver();
  EXPECT_TRUE(FBus.Messages.empty()) << "no request went out";
  // SetString with its value missing leaves the slot unwritten.
  EXPECT_EQ(web::TJSExtension::GetString("bridge.test.one"), "");
  // run_code() and run_code(5) both fail the one-string check, which gives two traces.
  EXPECT_EQ(trace.Matching("TJSExtension.run_code - expects 1").size(), 2u);
  EXPECT_EQ(trace.Matching("TJSExtension.port_list - expects 0").size(), 1u);
}

TEST_F(PageBridgeTest, PortListAddsTheSimulatedBoard) {
  // ORVEX_BOARD_PORT names a simulated board port that port_list adds to the real ports. It is
  // unset right after the call so no later test sees it.
  setenv("ORVEX_BOARD_PORT", "/dev/pts/bridge-test", 1);
  const QJsonObject list = QJsonDocument::fromJson(Call("App.port_list()").toString().toUtf8()).object();
  unsetenv("ORVEX_BOARD_PORT");
  const auto names = web::TJSExtension::PortNames();
  // The count must be the real ports plus the simulated one, and that holds only if no port
  // appears or vanishes between the two reads.
  EXPECT_EQ(list.value("count").toInt(), static_cast<int>(names.size()) + 1);
  bool found = false;
  for (const auto& row : list.value("rows").toArray()) found |= row.toObject().value("name") == "/dev/pts/bridge-test";
  EXPECT_TRUE(found);
}

TEST_F(PageBridgeTest, AskToAiAnswersFromTheConfiguredQuestionFile) {
  // The endpoint is a file address of a JSON list of question and answer pairs, so no server is
  // needed. A question near a stored one in either language gets its answer, and a question near
  // none gets "".
  const std::string faq = FPages / "faq.json";
  webtest::WriteFile(faq, R"({"pairs": [
    {"question": "How do I connect the board?", "answer": "Plug in the cable."},
    {"question": "보드가 연결되지 않아요", "answer": "케이블을 확인하세요."}]})");
  webtest::WriteFile(core::SettingsFileName(),
                     "[QnA]\nEndpointURL=file://" + faq + "\nEndpointKey=bridge-secret-key-0000\n");
  // Tracing starts after the settings are written. The trace must show the question and the
  // answer, but never the configured key.
  foundation::TTraceCapture trace;
  EXPECT_EQ(Call("App.ask_to_ai('how to connect the board')").toString(), "Plug in the cable.");
  EXPECT_EQ(Call("App.ask_to_ai('보드가 연결이 안돼요')").toString(), QString::fromUtf8("케이블을 확인하세요."));
  EXPECT_EQ(Call("App.ask_to_ai('zzzz qqqq')").toString(), "");
  // An unreadable endpoint file gives the page the empty answer rather than an error.
  webtest::WriteFile(core::SettingsFileName(), "[QnA]\nEndpointURL=file:///nowhere/faq.json\n");
  EXPECT_EQ(Call("App.ask_to_ai('how to connect the board')").toString(), "") << "a failure is the empty answer";
  EXPECT_EQ(trace.Matching("TJSExtension.ask_to_ai - question: how to connect the board, Result: Plug in the cable.").size(), 1u);
  EXPECT_TRUE(trace.Matching("bridge-secret-key").empty()) << "the key is never traced";
}

TEST_F(PageBridgeTest, AskToAiAsksTheConfiguredEndpointWithItsKey) {
  // The local server runs the QnA test script with one accepted key. The expectations below show
  // that it echoes the question after "echo: " for that key and gives nothing for another.
  foundation::TLocalServer server(ORVEX_WEB_TEST_DIR "/../../../qna/tests/qna_server.py", {"endpoint-key-1234"});
  ASSERT_NE(server.Port(), 0);
  const std::string url = server.Base() + "/qnamaker/knowledgebases/kb1/generateAnswer";
  webtest::WriteFile(core::SettingsFileName(), "[QnA]\nEndpointURL=" + url + "\nEndpointKey=endpoint-key-1234\n");
  foundation::TTraceCapture trace;
  EXPECT_EQ(Call("App.ask_to_ai('보드는 어떻게 연결하나요?')").toString(), QString::fromUtf8("echo: 보드는 어떻게 연결하나요?"));
  webtest::WriteFile(core::SettingsFileName(), "[QnA]\nEndpointURL=" + url + "\nEndpointKey=wrong-key\n");
  EXPECT_EQ(Call("App.ask_to_ai('hello')").toString(), "") << "a refused key is the empty answer";
  EXPECT_TRUE(trace.Matching("endpoint-key-1234").empty());
  EXPECT_TRUE(trace.Matching("wrong-key").empty());

  // A slow endpoint keeps only the asking page waiting: this thread goes on with its other work.
  webtest::WriteFile(core::SettingsFileName(), "[QnA]\nEndpointURL=" + url + "\nEndpointKey=endpoint-key-1234\n");
  // The ticker counts timer events on this thread while ask_to_ai('slow') waits. At 50 ms per
  // tick, ten ticks mean the event loop kept running for about half a second during the call.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  EXPECT_EQ(Call("App.ask_to_ai('slow')").toString(), "echo: slow");
  EXPECT_GE(ticks, 10) << "the main thread stood still while the endpoint was asked";
}

TEST_F(PageBridgeTest, SubFramesHaveAppToo) {
  // The child calls App as soon as it runs and carries App.version() in its message. A FromChild
  // message with "1.9" therefore shows that App was present inside the frame, not only at the top.
  webtest::WriteFile(FPages / "child.html",
                     "<html><body><script>App.run_cmd('Code=FromChild/Frame=' + App.version());</script></body></html>");
  webtest::WriteFile(FPages / "parent.html", "<html><body><iframe src='child.html'></iframe></body></html>");
  ASSERT_TRUE(webtest::LoadAndWait(*FPage, QString::fromStdString("file://" + (FPages / "parent.html"))));
  // The frame can load after the parent's load is reported, so the test waits for the message
  // instead of expecting it after LoadAndWait.
  ASSERT_TRUE(webtest::WaitFor([&] { return !FBus.Of("FromChild").empty(); }));
  EXPECT_EQ(FBus.Of("FromChild")[0].GetValues("Frame"), "1.9");
}

}  // namespace
