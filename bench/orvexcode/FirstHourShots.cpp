// Pictures of what a student meets in OrvexCode's first hour, taken from the whole screen as the
// student sees it: the start page with no board, the connect help, a lesson run on the simulated
// board, a block dragged into a program and the block window closed again, sending a program to
// the board, the drawing and board windows, the board unplugged and plugged in again.
//   bench_first_hour --shots FOLDER [English|Korean]
// Runs from the program folder, under an X server (xvfb-run -s "-screen 0 1366x768x24"); set
// QT_SCALE_FACTOR=2 for a screen at 200 %.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "boardsim/support/BoardSim.h"
#include "foundation/Folders.h"
#include "foundation/LanguageStrings.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/Para.h"
#include "foundation/gui/FormPosition.h"
#include "foundation/gui/QtDispatcher.h"
#include "orvexcode/blocks/BlockBase.h"
#include "orvexcode/blocks/BlockCoding.h"
#include "orvexcode/blocks/BlockScreen.h"
#include "orvexcode/blocks/FmBlockCoding.h"
#include "orvexcode/board/Serial.h"
#include "orvexcode/board/UpdateControl.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/shell/BoardLink.h"
#include "orvexcode/shell/BoardWiring.h"
#include "orvexcode/shell/Commands.h"
#include "orvexcode/shell/FmMainOfOrvexCode.h"
#include "orvexcode/shell/MainFrames.h"
#include "orvexcode/shell/Pendalo.h"
#include "orvexcode/shell/WindowWiring.h"
#include "orvexcode/terminal/FrTerminal.h"
#include "orvexcode/web/WebProfile.h"
#include "orvexcode/web/frWeb.h"
#include "orvexcode/windows/FmEditor.h"
#include "orvexcode/windows/FmMessage.h"
#include "orvexcode/windows/FmOrvexBlock.h"
#include "orvexcode/windows/FmSVG.h"
#include "orvexcode/windows/FmSimulation.h"
#include "orvexcode/windows/SecondaryWindows.h"

namespace {

bool WaitFor(const std::function<bool()>& ACheck, int AMilliseconds = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!ACheck()) {
    if (timer.elapsed() > AMilliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void Settle(int AMilliseconds) { WaitFor([] { return false; }, AMilliseconds); }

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

class TShots {
 public:
  explicit TShots(QString AFolder) : FFolder(std::move(AFolder)) { QDir().mkpath(FFolder); }
  // The whole screen, as the student sees it.
  void Take(const QString& AName, const char* AWhat) {
    Settle(700);
    const QString file = FFolder + "/" + AName + ".png";
    QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = !picture.isNull() && picture.save(file);
    std::printf("%s %s  (%s)\n", ok ? "Screenshot:" : "Could not save", file.toLocal8Bit().constData(), AWhat);
    std::fflush(stdout);
  }

 private:
  QString FFolder;
};

int Run(const QString& AFolder, const std::string& ALanguage) {
  TShots shots(AFolder);
  core::TCore& core = core::TCore::Obj();
  shell::WireBoardLink(core, board::TSerial::Obj(), board::TUpdateControl::Obj());
  ::unsetenv("ORVEX_BOARD_PORT");
  foundation::SetPara(foundation::TPara(std::vector<std::string>{"OrvexCode", "Korea", ALanguage, "-Local"}));

  auto main = std::make_unique<shell::TfmMainOfOrvexCode>();
  auto commands = std::make_unique<shell::TCommands>(core.View(), shell::SerialBoardLink(), shell::TPendalo::Obj());
  const shell::TMainFrames frames = shell::PlaceFrames(*main, *commands);
  auto blockCoding = std::make_unique<blocks::TfmBlockCoding>();
  auto secondary = std::make_unique<windows::TSecondaryWindows>(main.get());
  shell::WireBlockCodingToBoard(*blockCoding);
  shell::WireEditorToBoard(*secondary->Editor);
  commands->OnShowBlockEditor = [] { windows::TfmOrvexBlock::ShowSingle(); };
  foundation::SetUncoveredBand([window = main.get(), terminal = frames.Terminal] {
    if (!window->isVisible() || window->isMinimized()) return QRect();
    return QRect(terminal->mapToGlobal(QPoint(0, 0)), terminal->size());
  });
  core.Initialize();
  main->show();
  QWebEnginePage& page = *frames.Web->Chromium()->page();
  auto loaded = [&](const char* APiece) {
    return WaitFor([&] { return page.url().toString().contains(APiece) && Script(page, "document.readyState").toString() == "complete"; });
  };
  loaded(".html");

  // 1. Run on the start page with no board.
  Script(page, "document.querySelector('.code-box .run-button').click()");
  const std::string noBoard = foundation::LangText("NoBoardConnected", "");
  WaitFor([&] { return frames.Terminal->Text().find(noBoard) != std::string::npos; }, 5000);
  shots.Take("01-start-run-without-board", "start page: tools, Run without a board: hint, terminal line, indicator");

  // 2. Connect without a board: the help page, and its part for a grown-up.
  core.View().AsyncBroadcast(R"j({"Code":"OrvexCodeConnect"})j");
  loaded("connect_");
  shots.Take("02-connect-help", "the connect page speaks to the student");
  Script(page, "document.querySelector('.for-adults').scrollIntoView()");
  shots.Take("03-connect-help-for-adults", "the part for a teacher or parent");

  // 3. A lesson, with the board plugged in: Run connects first.
  const std::string flash = QDir::tempPath().toStdString() + "/first-hour-flash-" + std::to_string(::getpid());
  QDir().mkpath(QString::fromStdString(flash));
  boardsim::TBoardSim board;
  const bool haveBoard = board.Start(flash, "kal") && board.WaitForPrompt();
  if (haveBoard) ::setenv("ORVEX_BOARD_PORT", board.Path().c_str(), 1);
  commands->Web().GoURL("file://" + core::LessonRoot() + "s1001.01.html");
  loaded("s1001.01");
  Script(page, "document.querySelector('pre[onclick]').click()");
  WaitFor([] { return board::TSerial::Obj().Connected(); }, 10000);
  Settle(1500);
  shots.Take("04-lesson-connected", "a lesson: its tools, no red marks after headings, Run connected first");

  // 4. Blocks: a block held over the program, then let go; the window sits above the terminal.
  core.View().AsyncBroadcast(R"j({"Code":"BlockCoding","ID":"blink_blocks"})j");
  WaitFor([&] { return blockCoding->isVisible(); });
  blocks::TBlockCoding& canvas = blockCoding->Frame().BlockCoding();
  blocks::TBlockScreen& screen = canvas.BlockScreen();
  // The first loop of the file takes the first plain block, held by its caption and let go a little
  // below the loop's header, where a student aims.
  blocks::TContainer* loop = nullptr;
  blocks::TBlockBase* moved = nullptr;
  for (size_t i = 0; i < screen.Count(); ++i) {
    auto* container = dynamic_cast<blocks::TContainer*>(screen.Block(i));
    if (container && !loop && container->Count() == 0) loop = container;
    if (!container && !moved) moved = screen.Block(i);
  }
  if (loop && moved) {
    const QPoint grip(moved->X() + 150, moved->Y() + 16);
    const QPoint drop(loop->X() + 32 + 150 + 12, loop->Y() + 32 + 16 + 6);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(&canvas, grip + (drop - grip) * step / 10);
    shots.Take("05-blocks-held-over-the-program", "the insertion mark while a block is held just below a loop's header");
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, drop);
    QCoreApplication::processEvents();
    shots.Take("06-blocks-joined", "the block joined the loop");
  }
  // The toolbar's close button: the page in view stays.
  if (auto* close = blockCoding->Frame().Button("btClose")) QTest::mouseClick(close, Qt::LeftButton);
  WaitFor([&] { return !blockCoding->isVisible(); });
  loaded("s1001");
  shots.Take("07-block-window-closed-lesson-stays", "the lesson still in view after the block window closed");

  // 5. The code editor and "Send to board".
  foundation::TNamedShareMemory::Write("editor.filename", "");
  foundation::TNamedShareMemory::Write("editor.text", "from machine import Pin\nimport time\nled = Pin(2, Pin.OUT)\nled.on()\n");
  core.View().sp_ShowEditor();
  WaitFor([&] { return Script(*secondary->Editor->frWeb().Chromium()->page(), "!!window.codeEditor").toBool(); });
  QTimer::singleShot(1200, [&shots] {
    shots.Take("08-send-to-board", "the send-to-board question with a name offered");
    if (QWidget* dialog = QApplication::activeModalWidget()) QMetaObject::invokeMethod(dialog, "reject");
  });
  core.View().AsyncBroadcast(R"j({"Code":"UploadEditor"})j");
  Settle(2500);
  secondary->Editor->close();

  // 6. Drawing and the board.
  core.View().AsyncBroadcast(R"j({"Code":"ShowImageEditor"})j");
  WaitFor([&] {
    return secondary->SVG->isVisible() &&
           Script(*secondary->SVG->frWeb().Chromium()->page(), "document.readyState").toString() == "complete";
  });
  Settle(1500);
  shots.Take("09-draw", "the image editor's title");
  secondary->SVG->close();
  core.View().AsyncBroadcast(R"j({"Code":"ShowSimulation","Page":"Board"})j");
  Settle(3000);
  shots.Take("10-see-the-board", "the board window");
  secondary->Simulation->close();

  // 7. The board unplugged, then back.
  if (haveBoard) {
    board.Stop();
    if (!WaitFor([&] { return secondary->Message->isVisible(); }, 5000)) board::TSerial::Obj().Close();
    WaitFor([&] { return secondary->Message->isVisible(); }, 5000);
    shots.Take("11-board-unplugged", "the notice says what to do; the terminal line; the indicator");
    board.Start(flash, "kal");
    board.WaitForPrompt();
    ::setenv("ORVEX_BOARD_PORT", board.Path().c_str(), 1);
    QTest::mouseClick(&secondary->Message->btConnect(), Qt::LeftButton);
    WaitFor([] { return board::TSerial::Obj().Connected(); }, 10000);
    shots.Take("12-board-back", "the terminal says the board is back; the indicator");
    board::TSerial::Obj().Close();
    board.Stop();
  }
  QDir(QString::fromStdString(flash)).removeRecursively();

  core.Finalize();
  delete windows::TfmOrvexBlock::Instance();
  secondary.reset();
  blockCoding.reset();
  commands.reset();
  main.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "--shots") {
    std::fprintf(stderr, "usage: %s --shots FOLDER [English|Korean]\n", argv[0]);
    return 2;
  }
  web::PrepareWebEngineEnvironment();
  int result = 0;
  {
    QApplication app(argc, argv);
    foundation::InstallDispatcherOnQt();
    result = Run(QString::fromLocal8Bit(argv[2]), argc > 3 ? argv[3] : "English");
    web::ReleaseOrvexProfile();
  }
  return result;
}
