// Loads the code editor page with a program of about 400 lines near the slot's limit, and the
// block editor page, five times each in a shown view, and prints the median time from the load
// request until the page is ready for the student: the editor holds the whole program and takes
// typing; the block workspace shows its toolbox and its starting blocks.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "AppStandIn.h"

namespace {

// 400 lines of 40 characters: 16000 of the 16383 a slot holds.
std::string LongProgram() {
  std::string program;
  for (int i = 0; i < 400; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "value_%03d = pins.led(%d)  # 줄 %03d....\\n", i, i % 2, i);
    program += line;
  }
  return program;
}

bool Check(QWebEnginePage& APage, const QString& AScript) {
  QEventLoop loop;
  bool result = false;
  APage.runJavaScript(AScript, [&](const QVariant& AValue) {
    result = AValue.toBool();
    loop.quit();
  });
  loop.exec();
  return result;
}

// Milliseconds from the load request until the ready script gives true.
double TimeToReady(QWebEngineProfile& AProfile, const QString& APage, const QString& ASeed, const QString& AReady) {
  QWebEngineView view;
  QWebEnginePage page(&AProfile);
  view.setPage(&page);
  page.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  QWebEngineScript script;
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setSourceCode(QString::fromUtf8(kRecordingApp) + ASeed);
  page.scripts().insert(script);
  view.resize(1024, 768);
  view.show();
  QElapsedTimer clock;
  clock.start();
  page.load(QUrl(QStringLiteral("file://" ORVEX_APP_DIR "/") + APage));
  while (clock.elapsed() < 30000) {
    if (Check(page, AReady)) {
      const double elapsed = clock.nsecsElapsed() / 1e6;
      view.setPage(nullptr);
      return elapsed;
    }
    QEventLoop pause;
    QTimer::singleShot(5, &pause, &QEventLoop::quit);
    pause.exec();
  }
  view.setPage(nullptr);
  return -1;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QWebEngineProfile profile;
  const QString program = QString::fromStdString(LongProgram());
  const struct {
    const char* name;
    QString page, seed, ready;
  } pages[] = {
      {"code editor, 400 lines (16000 characters)", "common/edit.html?language=English",
       "__slots['editor.text'] = '" + program + "';",
       "typeof codeEditor === 'object' && codeEditor.state.doc.lines === 401 && "
       "codeEditor.contentDOM.isContentEditable && codeEditor.contentDOM.getBoundingClientRect().height > 0"},
      {"block editor", "OrvexBlock/OrvexBlock.html?language=Korean", "",
       "typeof orvexBlock === 'object' && document.querySelectorAll('.blocklyToolboxCategoryLabel').length > 0 && "
       "orvexBlock.workspace.getAllBlocks(false).length > 0 && orvexBlock.workspace.getTopBlocks(false)[0].getSvgRoot().getBoundingClientRect().width > 0"},
  };
  for (const auto& p : pages) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) times.push_back(TimeToReady(profile, p.page, p.seed, p.ready));
    if (*std::min_element(times.begin(), times.end()) < 0) {
      std::printf("%s: never ready\n", p.name);
      return 1;
    }
    std::printf("%s: median %.0f ms (", p.name, Median(times));
    for (double t : times) std::printf(" %.0f", t);
    std::printf(" )\n");
  }
  return 0;
}
