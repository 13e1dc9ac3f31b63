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

class ContentPagesBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    FProfile = std::make_unique<QWebEngineProfile>();  // off the record: nothing is kept on disk
  }
  void TearDown() override {
    FPage.reset();
    FProfile.reset();
  }

  // Loads a page of the program folder, with or without the recording App.
  void Load(const std::string& APath, bool AWithApp, const std::string& AQuery = {}) {
    FPage = std::make_unique<TPage>(FProfile.get());
    FPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    if (AWithApp) {
      QWebEngineScript script;
      script.setInjectionPoint(QWebEngineScript::DocumentCreation);
      script.setWorldId(QWebEngineScript::MainWorld);
      script.setRunsOnSubFrames(true);
      script.setSourceCode(kRecordingApp);
      FPage->scripts().insert(script);
    }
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

  // Waits until the script gives true (the ask box answers after a short pause).
  bool WaitFor(const std::string& AScript) {
    for (int i = 0; i < 100; ++i) {
      if (Eval(AScript).toBool()) return true;
      QEventLoop pause;
      QTimer::singleShot(20, &pause, &QEventLoop::quit);
      pause.exec();
    }
    return false;
  }

  std::unique_ptr<QWebEngineProfile> FProfile;
  std::unique_ptr<TPage> FPage;
};

TEST_F(ContentPagesBrowser, EveryPageRunsWithoutScriptErrorsInAndOutOfTheProgram) {
  std::vector<std::string> pages;
  for (const char* folder : {"common", "OrvexCode"}) {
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

}  // namespace
