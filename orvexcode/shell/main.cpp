// OrvexCode: the lessons in a web view above the board's terminal.

#include <QImage>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BoardLink.h"
#include "BoardWiring.h"
#include "Commands.h"
#include "FmMainOfOrvexCode.h"
#include "MainFrames.h"
#include "OrvexCodeApplication.h"
#include "Pendalo.h"
#include "SingleInstance.h"
#include "WindowWiring.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/Trace.h"
#include "foundation/gui/CloseOnSignals.h"
#include "foundation/gui/FormPosition.h"
#include "foundation/gui/QtDispatcher.h"
#include "orvexcode/blocks/FmBlockCoding.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/UpdateControl.h"
#include "orvexcode/terminal/FrTerminal.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/web/frWeb.h"
#include "orvexcode/web/WebProfile.h"
#include "orvexcode/windows/FmOrvexBlock.h"
#include "orvexcode/windows/SecondaryWindows.h"
#include "qna/QnaMaker.h"

namespace {

// With ORVEX_SCREENSHOT naming a file, the window is saved there as a picture once the first page
// is on screen, and the path is printed as "Screenshot: <path>".
void SaveScreenshotWhenShown(shell::TfmMainOfOrvexCode& AWindow) {
  const char* path = std::getenv("ORVEX_SCREENSHOT");
  if (path == nullptr || *path == '\0') return;
  const QString file = QString::fromLocal8Bit(path);
  auto save = [&AWindow, file] {
    static bool saved = false;
    if (saved) return;
    saved = true;
    if (AWindow.grab().save(file)) {
      std::printf("Screenshot: %s\n", file.toLocal8Bit().constData());
      std::fflush(stdout);
    } else {
      foundation::Trace("main - the screenshot could not be saved: " + file.toStdString());
    }
  };
  // The web view reports its first page; without one the window is taken as it stands.
  AWindow.OnFirstPageShown = [save] { QTimer::singleShot(500, save); };
  QTimer::singleShot(20000, &AWindow, save);
}

// Whether a picture is still one colour: the view has not painted the page's content yet.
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

// With ORVEX_REPORT_FIRST_PAINT set, the program prints the line "First page painted: <address>"
// once the first page has loaded and a frame taken from the web view shows more than one colour:
// the moment the start-up benchmark measures.
void ReportFirstPaint(shell::TfmMainOfOrvexCode& AWindow, QWebEngineView& AView) {
  const char* wanted = std::getenv("ORVEX_REPORT_FIRST_PAINT");
  if (wanted == nullptr || *wanted == '\0') return;
  auto* poll = new QTimer(&AView);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, &AView, [poll, view = &AView] {
    if (IsBlank(view->grab().toImage())) return;
    poll->stop();
    std::printf("First page painted: %s\n", view->url().toString().toLocal8Bit().constData());
    std::fflush(stdout);
  });
  auto previous = AWindow.OnFirstPageShown;
  AWindow.OnFirstPageShown = [previous, poll] {
    poll->start();
    if (previous) previous();
  };
}

}  // namespace

int main(int argc, char** argv) {
  web::PrepareWebEngineEnvironment();
  shell::TOrvexCodeApplication app(argc, argv);

  // A second start brings the running window forward and ends without any message.
  shell::TSingleInstance instance;
  if (!instance.IsFirst()) {
    instance.KnockOnFirst();
    return 0;
  }

  // Slots a crashed run left behind would hand its texts to this run's pages and help requests.
  foundation::TNamedShareMemory::RemoveStaleSlots();
  foundation::InstallDispatcherOnQt();
  core::TCore& core = core::TCore::Obj();
  shell::WireBoardLink(core, board::TSerial::Obj(), board::TUpdateControl::Obj());
  core.TerminateLearningSite = [] { shell::TPendalo::Obj().Terminate(); };
  qna_maker_init();

  // The windows, main window first; the commands hear the bus before the frames, as the window did.
  auto main = std::make_unique<shell::TfmMainOfOrvexCode>();
  auto commands = std::make_unique<shell::TCommands>(core.View(), shell::SerialBoardLink(), shell::TPendalo::Obj());
  const shell::TMainFrames frames = shell::PlaceFrames(*main, *commands);
  auto blockCoding = std::make_unique<blocks::TfmBlockCoding>();
  auto secondary = std::make_unique<windows::TSecondaryWindows>(main.get());
  shell::WireBlockCodingToBoard(*blockCoding);
  shell::WireEditorToBoard(*secondary->Editor);
  shell::WirePagesToPorts();
  // Windows shown over the main window leave its terminal in sight.
  foundation::SetUncoveredBand([window = main.get(), terminal = frames.Terminal] {
    if (!window->isVisible() || window->isMinimized()) return QRect();
    return QRect(terminal->mapToGlobal(QPoint(0, 0)), terminal->size());
  });
  commands->OnShowBlockEditor = [] { windows::TfmOrvexBlock::ShowSingle(); };
  core.Initialize();
  instance.Listen([window = main.get()] { window->BringToFront(); });
  SaveScreenshotWhenShown(*main);
  ReportFirstPaint(*main, *frames.Web->Chromium());
  main->show();
  // Logout, shutdown and kill take the close button's way: pages save, placements are kept.
  const foundation::TCloseOnSignals closeOnSignals([window = main.get()] { window->close(); });

  const int result = app.exec();
  // The windows go first, then the browser, while the application still stands.
  delete windows::TfmOrvexBlock::Instance();
  secondary.reset();
  blockCoding.reset();
  commands.reset();
  main.reset();
  web::ReleaseOrvexProfile();
  return result;
}
