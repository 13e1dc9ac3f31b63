// OrvexCode: the lessons in a web view above the board's terminal.

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FmMainOfOrvexCode.h"
#include "MainFrames.h"
#include "OrvexCodeApplication.h"
#include "Pendalo.h"
#include "SingleInstance.h"
#include "foundation/Trace.h"
#include "foundation/gui/QtDispatcher.h"
#include "orvexcode/blocks/FmBlockCoding.h"
#include "orvexcode/core/Core.h"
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

  foundation::InstallDispatcherOnQt();
  shell::TPendalo::Obj();
  qna_maker_init();

  // The windows, main window first.
  auto main = std::make_unique<shell::TfmMainOfOrvexCode>();
  shell::PlaceFrames(*main);
  auto blockCoding = std::make_unique<blocks::TfmBlockCoding>();
  auto secondary = std::make_unique<windows::TSecondaryWindows>(main.get());
  main->OnShowBlockEditor = [] { windows::TfmOrvexBlock::ShowSingle(); };
  core::TCore::Obj().Initialize();
  instance.Listen([window = main.get()] { window->BringToFront(); });
  SaveScreenshotWhenShown(*main);
  main->show();

  const int result = app.exec();
  // The windows go first, then the browser, while the application still stands.
  delete windows::TfmOrvexBlock::Instance();
  secondary.reset();
  blockCoding.reset();
  main.reset();
  web::ReleaseOrvexProfile();
  return result;
}
