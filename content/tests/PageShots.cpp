// Takes pictures of the tool pages as the program shows them, for looking at their design:
//   page_shots OUTPUT-FOLDER
// Each page is loaded from the program folder with the App stand-in of the tests, its slots holding
// a sample program or picture, at the size of the window that shows it.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "AppStandIn.h"

namespace {

// One picture to take: the page path is relative to the program folder, the query becomes the
// address's query, and the width and height size the view. An empty seed or script adds nothing,
// since main only runs the script when its first character is not zero.
struct TShot {
  const char* name;
  const char* page;
  const char* query;
  int width, height;
  const char* seed;    // runs before the page's scripts
  const char* script;  // runs once the page has loaded
};

// A JavaScript statement that fills the editor's slots before the page reads them; newlines are
// written as \\n so they reach JavaScript as escapes inside its single-quoted string.
const char* const kProgram =
    "__slots['editor.filename'] = 'blink.py';"
    "__slots['editor.text'] = 'import time\\nimport pins\\n\\n# LED을 1초마다 깜빡여요 (blink every second)\\n"
    "for i in range(10):\\n    pins.led(True)\\n    time.sleep(1)\\n    pins.led(False)\\n    time.sleep(1)\\n"
    "print(\"끝! Done\")\\n';";

// The SVG sits inside a single-quoted JavaScript string, so its attributes use double quotes.
const char* const kPicture =
    "__slots['svg.text'] = '<svg width=\"640\" height=\"480\" xmlns=\"http://www.w3.org/2000/svg\"><g><title>Layer 1</title>"
    "<rect x=\"60\" y=\"300\" width=\"520\" height=\"140\" fill=\"#2a9d5c\" stroke=\"#1d3557\" stroke-width=\"4\"/>"
    "<ellipse cx=\"480\" cy=\"120\" rx=\"60\" ry=\"60\" fill=\"#ffd166\" stroke=\"#e07a1f\" stroke-width=\"6\"/>"
    "<text x=\"90\" y=\"200\" font-size=\"48\" fill=\"#3a7bd5\">안녕 Hello!</text></g></svg>';";

// Pictures are written in this order, one file per name.
const TShot kShots[] = {
    {"edit-English", "common/edit.html", "language=English", 800, 600, kProgram, ""},
    {"edit-Korean", "common/edit.html", "language=Korean", 800, 600, kProgram, ""},
    {"edit-too-long", "common/edit.html", "language=English", 800, 600, kProgram,
     "codeEditor.dispatch({changes: {from: 0, insert: 'print(1)\\n'.repeat(2000)}}); save_text();"},
    {"image-English", "ImageEditor/index.html", "language=English", 800, 600, kPicture, ""},
    {"image-Korean", "ImageEditor/index.html", "language=Korean", 800, 600, kPicture, ""},
    {"block-English", "OrvexBlock/OrvexBlock.html", "language=English", 1024, 768, "", ""},
    {"block-Korean", "OrvexBlock/OrvexBlock.html", "language=Korean", 1024, 768, "", ""},
    {"simulation-off", "common/simulation/Board/index.html", "language=English", 400, 300, "", ""},
    {"simulation-on", "common/simulation/Board/index.html", "language=Korean", 400, 300, "",
     "board.led(true); board.button(true); board.light(3000); board.say('LED 켜짐 (on)');"},
};

// Waits inside a nested event loop, so the web engine keeps running scripts and drawing while we
// wait.
void Pause(int AMilliseconds) {
  QEventLoop loop;
  QTimer::singleShot(AMilliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

// Returns 2 on wrong usage, 1 if any picture failed and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  // The last argument 0 keeps a platform the caller already chose; offscreen lets this run without
  // a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  // Qt WebEngine needs this attribute set before the application object is created.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  const QDir output(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(output.path());
  // Declared before the loop so it outlives every view; each page has its view as parent and is
  // deleted with it at the end of each turn, before the profile.
  QWebEngineProfile profile;
  int failures = 0;
  for (const TShot& shot : kShots) {
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    view.setPage(page);
    // The pages load their scripts and styles through file addresses.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(QString::fromUtf8(kRecordingApp) + QString::fromUtf8(shot.seed));
    page->scripts().insert(script);
    view.resize(shot.width, shot.height);
    view.show();
    QUrl url = QUrl::fromLocalFile(QStringLiteral(ORVEX_APP_DIR "/") + QString::fromUtf8(shot.page));
    url.setQuery(QString::fromUtf8(shot.query));
    QEventLoop loop;
    bool loaded = false;
    // If the 15-second timer quits first, loaded stays false, and the shot is counted as a failure
    // after the wait.
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool AOk) {
      loaded = AOk;
      loop.quit();
    });
    page->load(url);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    // runJavaScript does not wait for the script; the pause gives it and the drawing 1.5 seconds.
    if (*shot.script) page->runJavaScript(QString::fromUtf8(shot.script));
    Pause(1500);
    const QString file = output.filePath(QString::fromUtf8(shot.name) + ".png");
    if (!loaded || !view.grab().save(file)) {
      std::fprintf(stderr, "%s: could not take the picture\n", shot.name);
      ++failures;
    } else {
      std::printf("%s\n", file.toLocal8Bit().constData());
    }
  }
  return failures == 0 ? 0 : 1;
}
