// A lesson's run button to the program's first output line in the terminal view: the main window
// with its real web view and terminal, the bundled first lesson open, the simulated board at 115200
// baud. Each run clears the terminal, clicks the lesson's first program with the mouse where the
// page draws it (the page calls App.run_code), and stops the clock when the terminal view shows the
// program's first line. The terminal collects the board's output every 200 ms, so that much of
// the figure is the terminal's own pace.
// Afterwards the memory of this process and its engine processes, with the lesson open, is read
// and set against a bare web view of ours showing the same page.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "StartedProgram.h"
#include "boardsim/support/BoardSim.h"
#include "foundation/Para.h"
#include "foundation/gui/QtDispatcher.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/UpdateControl.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/shell/BoardLink.h"
#include "orvexcode/shell/BoardWiring.h"
#include "orvexcode/shell/Commands.h"
#include "orvexcode/shell/FmMainOfOrvexCode.h"
#include "orvexcode/shell/MainFrames.h"
#include "orvexcode/shell/Pendalo.h"
#include "orvexcode/terminal/FrTerminal.h"
#include "orvexcode/web/WebProfile.h"
#include "orvexcode/web/frWeb.h"

namespace {

constexpr int kRuns = 20;
constexpr int kBaud = 115200;
// The first line the lesson's first program prints.
constexpr const char* kFirstLine = "LED is 1";

bool WaitFor(const std::function<bool()>& APredicate, int AMilliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!APredicate()) {
    if (timer.elapsed() > AMilliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

QVariant RunScript(QWebEnginePage& APage, const QString& AScript) {
  QVariant result;
  bool done = false;
  APage.runJavaScript(AScript, [&](const QVariant& AValue) {
    result = AValue;
    done = true;
  });
  WaitFor([&] { return done; }, 10000);
  return result;
}

bool IsBlank(const QImage& AImage) {
  if (AImage.isNull()) return true;
  const QRgb first = AImage.pixel(0, 0);
  for (int y = 0; y < AImage.height(); y += 4) {
    for (int x = 0; x < AImage.width(); x += 4) {
      if (AImage.pixel(x, y) != first) return false;
    }
  }
  return true;
}

std::string Tail(const std::string& AText) { return AText.substr(AText.size() > 400 ? AText.size() - 400 : 0); }

}  // namespace

int main(int argc, char** argv) {
  if (const std::string why = boardsim::TBoardSim::Unavailable(); !why.empty()) {
    std::printf("the simulated board cannot run: %s\n", why.c_str());
    return 1;
  }
  // Browser storage, settings and the window's placement go into a folder of this run.
  const std::string home = std::filesystem::temp_directory_path() / ("orvex-click-bench-" + std::to_string(getpid()));
  for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    std::filesystem::create_directories(home + "/" + name);
    setenv(name, (home + "/" + name).c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  web::PrepareWebEngineEnvironment();
  auto app = std::make_unique<QApplication>(argc, argv);
  foundation::InstallDispatcherOnQt();

  const std::string flash = home + "/flash";
  std::filesystem::create_directories(flash);
  boardsim::TBoardSim board;
  if (!board.Start(flash, "dex", kBaud) || !board.WaitForPrompt()) {
    std::printf("the simulated board did not start\n");
    return 1;
  }
  setenv("ORVEX_BOARD_PORT", board.Path().c_str(), 1);
  foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", "English", "-Local"}));

  // Put together as the program does.
  shell::WireBoardLink(core::TCore::Obj(), board::TSerial::Obj(), board::TUpdateControl::Obj());
  auto window = std::make_unique<shell::TfmMainOfOrvexCode>();
  auto commands = std::make_unique<shell::TCommands>(core::TCore::Obj().View(), shell::SerialBoardLink(),
                                                     shell::TPendalo::Obj());
  const shell::TMainFrames frames = shell::PlaceFrames(*window, *commands);
  core::TCore::Obj().Initialize();
  window->show();
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"OrvexCodeConnect"})j");
  if (!WaitFor([] { return board::TSerial::Obj().Connected(); }, 20000)) {
    std::printf("the window did not connect to the simulated board\n");
    return 1;
  }

  QWebEngineView& view = *frames.Web->Chromium();
  QWebEnginePage& page = *view.page();
  commands->Web().GoURL("./s1001.01");
  const bool painted = WaitFor([&] {
    return view.url().toString().contains("s1001.01.html") && !page.isLoading() && !IsBlank(view.grab().toImage());
  }, 30000);
  if (!painted) {
    std::printf("the lesson page did not appear (at %s)\n", view.url().toString().toStdString().c_str());
    return 1;
  }
  const QString lesson = view.url().toString();

  // Where the page draws the lesson's first program, brought into view.
  const QString locate = QStringLiteral(R"js((function () {
    var code = document.querySelector('pre[onclick*="run_code"]');
    if (!code) return null;
    code.scrollIntoView({block: 'center'});
    var r = code.getBoundingClientRect();
    return [r.left + Math.min(r.width / 2, 40), r.top + r.height / 2];
  })())js");

  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const QVariantList at = RunScript(page, locate).toList();
    if (at.size() != 2) {
      std::printf("the lesson has no program to click\n");
      return 1;
    }
    frames.Terminal->Clear();
    WaitFor([] { return false; }, 300);
    if (frames.Terminal->Text().find(kFirstLine) != std::string::npos) {
      std::printf("the terminal was not cleared\n");
      return 1;
    }
    QWidget* target = view.focusProxy();
    const QPoint point(static_cast<int>(at[0].toDouble()), static_cast<int>(at[1].toDouble()));
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(target, Qt::LeftButton, {}, point);
    if (!WaitFor([&] { return frames.Terminal->Text().find(kFirstLine) != std::string::npos; }, 20000)) {
      std::printf("run %d: the first line did not reach the terminal; it ends with:\n%s\n", run + 1,
                  Tail(frames.Terminal->Text()).c_str());
      return 1;
    }
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Lets the program end at the board's prompt before the next click.
    WaitFor([&] { return frames.Terminal->Text().find(">>>") != std::string::npos; }, 2000);
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::printf("page: %s\n", lesson.toStdString().c_str());
  std::printf("click to the first output line at %d baud, median of %d: %.3f s (best %.3f s, worst %.3f s)\n", kBaud,
              kRuns, bench::Median(times), sorted.front(), sorted.back());
  std::fflush(stdout);

  // Memory with the lesson open: this process and its engine processes (not the simulated board),
  // against the bare web view on the same page.
  WaitFor([] { return false; }, 2000);
  const bench::TMemory mine = bench::TreeMemory(getpid(), "QtWebEngine");
  bench::TMemory reference;
  {
    bench::TStartedProgram bare({bench::OwnFolder() + "bench_bare_webview", lesson.toStdString()},
                                {{"QT_QPA_PLATFORM", "offscreen"}});
    if (bare.WaitForLine("Painted: ", std::chrono::seconds(60))) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      reference = bare.Memory();
    }
  }
  std::printf("memory with the lesson open: window with web view and terminal PSS %ld MiB (RSS sum %ld MiB, %d "
              "processes), bare web view PSS %ld MiB (RSS sum %ld MiB, %d processes), PSS ratio %.2f\n",
              mine.PssKiB / 1024, mine.RssKiB / 1024, mine.Processes, reference.PssKiB / 1024,
              reference.RssKiB / 1024, reference.Processes,
              reference.PssKiB > 0 ? static_cast<double>(mine.PssKiB) / reference.PssKiB : 0.0);

  board::TSerial::Obj().Close();
  core::TCore::Obj().Finalize();
  commands.reset();
  window.reset();
  web::ReleaseOrvexProfile();
  app.reset();
  board.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
