// Measures, in the real engine, the time from "ShowEditor" to a code editor that holds a program of
// about 400 lines (near what the editor's slot holds) and takes typing, and the time from a block
// web editor request to a workspace with blocks on it. Prints the median of 5 and the first run.
//   bench_windows                 (QT_QPA_PLATFORM=offscreen is used unless set)
//   bench_windows --shots FOLDER  writes a picture of every secondary window with its page
// Runs from the program folder, where the pages are.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/NamedShareMemory.h"
#include "foundation/gui/QtDispatcher.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/WebProfile.h"
#include "orvexcode/web/frWeb.h"
#include "orvexcode/windows/FmEditor.h"
#include "orvexcode/windows/FmMessage.h"
#include "orvexcode/windows/FmOrvexBlock.h"
#include "orvexcode/windows/FmSVG.h"
#include "orvexcode/windows/FmSimulation.h"
#include "orvexcode/windows/FmWeb.h"

namespace {

// Runs the event loop until the check holds (false after 30 s).
bool WaitFor(const std::function<bool()>& ACheck, int AMilliseconds = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!ACheck()) {
    if (timer.elapsed() > AMilliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  return true;
}

QVariant Script(QWebEnginePage& APage, const QString& AScript) {
  bool answered = false;
  QVariant value;
  APage.runJavaScript(AScript, [&](const QVariant& AValue) {
    value = AValue;
    answered = true;
  });
  WaitFor([&] { return answered; }, 10000);
  return value;
}

// About 400 lines of a real-looking program, just inside the slot.
std::string LongProgram() {
  std::string text;
  // The slot counts UTF-16 code units; 16383 fit.
  for (int line = 0; QString::fromStdString(text).size() < 16000; ++line) {
    text += "led_" + std::to_string(line) + " = Pin(" + std::to_string(line % 40) + ", Pin.OUT)  # 핀 켜기\n";
  }
  return text;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

void Report(const char* AWhat, const std::vector<double>& ATimes) {
  std::printf("%-46s median %7.1f ms   first %7.1f ms   runs", AWhat, Median(ATimes), ATimes.front());
  for (const double t : ATimes) std::printf(" %.1f", t);
  std::printf("\n");
}

std::vector<double> EditorTimes(windows::TfmEditor& AEditor, const std::string& AProgram) {
  std::vector<double> times;
  const QString check = QString("!window.earlierShowing && !!window.codeEditor && codeEditor.state.doc.length === %1 && "
                                "codeEditor.contentDOM.isContentEditable")
                            .arg(QString::fromStdString(AProgram).size());
  QWebEnginePage& page = *AEditor.frWeb().Chromium()->page();
  for (int run = 0; run < 5; ++run) {
    foundation::TNamedShareMemory::Write("editor.text", AProgram);
    Script(page, "window.earlierShowing = true");
    QElapsedTimer clock;
    clock.start();
    core::TCore::Obj().View().sp_ShowEditor();
    if (!WaitFor([&] { return Script(page, check).toBool(); })) {
      std::printf("the editor did not become usable\n");
      return {};
    }
    times.push_back(clock.nsecsElapsed() / 1e6);
    AEditor.close();
  }
  return times;
}

std::vector<double> BlockEditorTimes() {
  std::vector<double> times;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer clock;
    windows::TfmOrvexBlock::OnCreated = [&](windows::TfmOrvexBlock& AWindow) {
      QTimer::singleShot(0, &AWindow, [&, window = &AWindow] {
        QWebEnginePage& page = *window->frWeb().Chromium()->page();
        if (WaitFor([&] {
              return Script(page, "!!window.orvexBlock && orvexBlock.workspace.getTopBlocks(false).length > 0 && "
                                  "!!document.querySelector('.blocklyWorkspace')")
                  .toBool();
            })) {
          times.push_back(clock.nsecsElapsed() / 1e6);
        }
        window->close();
      });
    };
    clock.start();
    windows::TfmOrvexBlock::ShowSingle();
  }
  windows::TfmOrvexBlock::OnCreated = nullptr;
  return times;
}

bool Shoot(QWidget& AWindow, const QString& AFolder, const char* AName) {
  WaitFor([] { return false; }, 800);
  const QString file = AFolder + "/" + AName + ".png";
  const bool ok = AWindow.grab().save(file);
  std::printf("%s %s\n", ok ? "Screenshot:" : "Could not save", file.toLocal8Bit().constData());
  return ok;
}

int Shots(const QString& AFolder) {
  QDir().mkpath(AFolder);
  auto& view = core::TCore::Obj().View();
  QWidget main;
  main.setGeometry(0, 0, 1280, 900);
  windows::TfmSimulation simulation(&main);
  windows::TfmMessage message(&main);
  windows::TfmWeb web;
  windows::TfmEditor editor;
  windows::TfmSVG svg;
  view.sp_ViewIsReady();

  foundation::TNamedShareMemory::Write("editor.filename", "blink.py");
  foundation::TNamedShareMemory::Write("editor.text",
                                       "from machine import Pin\nimport time\n\n# LED를 깜빡여요\nled = Pin(2, Pin.OUT)\n"
                                       "for i in range(10):\n    led.value(1)\n    time.sleep(0.5)\n    led.value(0)\n"
                                       "    time.sleep(0.5)\nprint('끝!')\n");
  view.sp_ShowEditor();
  WaitFor([&] { return Script(*editor.frWeb().Chromium()->page(), "!!window.codeEditor").toBool(); });
  Shoot(editor, AFolder, "editor");
  editor.close();

  foundation::TNamedShareMemory::Write("svg.text",
                                       "<svg xmlns='http://www.w3.org/2000/svg' width='640' height='480'>"
                                       "<circle cx='200' cy='200' r='90' fill='#ffcc33' stroke='#cc8800' stroke-width='6'/>"
                                       "<rect x='340' y='140' width='180' height='140' rx='16' fill='#4da3ff'/></svg>");
  view.AsyncBroadcast(R"j({"Code":"ShowImageEditor"})j");
  WaitFor([&] { return Script(*svg.frWeb().Chromium()->page(), "document.readyState === 'complete'").toBool(); });
  Shoot(svg, AFolder, "image_editor");
  svg.close();

  view.sp_ShowWeb("Help", "file://" + core::CommonRoot() + "connect_English.html");
  WaitFor([&] { return web.isVisible(); });
  Shoot(web, AFolder, "web");
  web.close();

  view.AsyncBroadcast(R"j({"Code":"ShowSimulation","Page":"Board"})j");
  WaitFor([&] { return simulation.Browser() != nullptr && simulation.Browser()->url().isValid() &&
                       !simulation.Browser()->url().isEmpty(); });
  WaitFor([&] { return Script(*simulation.Browser()->page(), "typeof board === 'object'").toBool(); });
  view.sp_SystemRunJS("board.led(true); board.light(3000); board.say('Hello!')");
  Shoot(simulation, AFolder, "simulation");
  simulation.close();

  view.sp_PortClosed();
  WaitFor([&] { return message.isVisible(); });
  Shoot(message, AFolder, "message");

  windows::TfmOrvexBlock::OnCreated = [&](windows::TfmOrvexBlock& AWindow) {
    QTimer::singleShot(0, &AWindow, [&, window = &AWindow] {
      WaitFor([&] { return Script(*window->frWeb().Chromium()->page(), "!!window.orvexBlock").toBool(); });
      Shoot(*window, AFolder, "block_editor");
      window->close();
    });
  };
  windows::TfmOrvexBlock::ShowSingle();
  windows::TfmOrvexBlock::OnCreated = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  web::PrepareWebEngineEnvironment();
  int result = 0;
  {
    QApplication app(argc, argv);
    foundation::InstallDispatcherOnQt();
    core::SetProductName("OrvexCode");
    core::SetCountry("Select", argc > 3 ? argv[3] : "English");
    core::SetUseLocalContent(true);

    if (argc > 2 && std::string(argv[1]) == "--shots") {
      result = Shots(QString::fromLocal8Bit(argv[2]));
    } else {
      const std::string program = LongProgram();
      std::printf("program: %zu lines, %lld UTF-16 code units\n",
                  static_cast<size_t>(std::count(program.begin(), program.end(), '\n')),
                  static_cast<long long>(QString::fromStdString(program).size()));
      {
        windows::TfmEditor editor;
        core::TCore::Obj().View().sp_ViewIsReady();
        Report("ShowEditor -> editable editor holding it", EditorTimes(editor, program));
      }
      Report("block editor request -> workspace with blocks", BlockEditorTimes());
    }
    web::ReleaseOrvexProfile();
  }
  return result;
}
