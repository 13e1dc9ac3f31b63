// The whole help call on two X servers: the student's velotap program on one, the teacher's viewer
// on the other, with the real call center, relay and document store between them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

#include <ChildProcess.h>
#include <Peers.h>
#include <QtTestApp.h>
#include <WidgetTesting.h>
#include <RemoteTestSupport.h>
#include <ScreenPainter.h>
#include <ScopedEnvironment.h>
#include <TempFolder.h>
#include <TestStore.h>
#include <Xvfb.h>
#include <teacher/view/MainWindow.h>
#include <teacher/view/RemoteWindow.h>
#include <teacher/view/ScreenView.h>

// Last: Xlib's macros would rename words of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

namespace teacher {
namespace {

using namespace std::chrono_literals;
using foundation::Child;
using foundation::Shot;
using foundation::WaitUntil;

constexpr int kStudentWidth = 1024;
constexpr int kStudentHeight = 768;
const std::string kQuestionID = "helpcall0001";

// The teacher's display: made before the application, which connects to it, and gone after it.
TXvfb& TeacherDisplay() {
  static TXvfb display(1280, 800);
  return display;
}

// Runs xdotool on the student's display; true when it succeeded.
bool XDoTool(const std::string& ADisplay, std::vector<std::string> AArguments) {
  AArguments.insert(AArguments.begin(), {"/usr/bin/env", "DISPLAY=" + ADisplay, "xdotool"});
  callcenter::TChildProcess tool(AArguments);
  return tool.Wait(10s) == 0;
}

// A picture for the stream to carry: smooth gradients with sharp-edged boxes and stripes, in a
// window of its own on the student's screen.
class TTestPicture {
 public:
  TTestPicture(Display* ADisplay, int ALeft, int ATop, int AWidth, int AHeight) : FDisplay(ADisplay) {
    const int screen = DefaultScreen(FDisplay);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(FDisplay, screen);
    FWindow = XCreateWindow(FDisplay, RootWindow(FDisplay, screen), ALeft, ATop, unsigned(AWidth), unsigned(AHeight), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(FDisplay, FWindow);
    XSync(FDisplay, False);
    XImage* image = XGetImage(FDisplay, FWindow, 0, 0, unsigned(AWidth), unsigned(AHeight), AllPlanes, ZPixmap);
    for (int y = 0; y < AHeight; ++y)
      for (int x = 0; x < AWidth; ++x) {
        unsigned r = unsigned(x * 255 / AWidth), g = unsigned(y * 255 / AHeight), b = unsigned((x + y) % 256);
        if ((x / 40 + y / 40) % 5 == 0) r = g = b = 250;
        if (x % 97 < 3) r = g = b = 0;
        XPutPixel(image, x, y, (r << 16) | (g << 8) | b);
      }
    GC gc = XCreateGC(FDisplay, FWindow, 0, nullptr);
    XPutImage(FDisplay, FWindow, gc, image, 0, 0, 0, 0, unsigned(AWidth), unsigned(AHeight));
    XFreeGC(FDisplay, gc);
    XDestroyImage(image);
    XSync(FDisplay, False);
  }
  ~TTestPicture() {
    XDestroyWindow(FDisplay, FWindow);
    XSync(FDisplay, False);
  }

 private:
  Display* FDisplay;
  Window FWindow;
};

// A picture of the viewer's as 0x00RRGGBB, row by row.
std::vector<uint32_t> PixelsOf(const QImage& APicture) {
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(APicture.width()) * size_t(APicture.height()));
  for (int y = 0; y < APicture.height(); ++y)
    for (int x = 0; x < APicture.width(); ++x) pixels.push_back(APicture.pixel(x, y) & 0xFFFFFF);
  return pixels;
}

std::pair<int, int> PointerOf(Display* ADisplay) {
  Window root, child;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  XQueryPointer(ADisplay, DefaultRootWindow(ADisplay), &root, &child, &rootX, &rootY, &x, &y, &mask);
  return {rootX, rootY};
}

// A student asks for help from the velotap program on one display; a teacher on another display
// logs in with the viewer, takes the question, reads its documents, chats, is let in for remote
// control, sees the student's screen, moves the student's pointer and types a word there. Then the
// relay goes away under both of them.
TEST(HelpCall, FromTheStudentsQuestionToTheTeacherTypingOnTheStudentsScreen) {
  ASSERT_FALSE(TeacherDisplay().Name().empty()) << "Xvfb did not start";
  quire::test::TScopedEnvironment teacherDisplay("DISPLAY", TeacherDisplay().Name());
  quire::test::TScopedEnvironment teacherPlatform("QT_QPA_PLATFORM", "xcb");
  foundation::QtTestApp();

  foundation::TTempFolder data;
  std::filesystem::create_directories(data / "run");
  std::filesystem::permissions(data / "run", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(data / "tmp");
  quire::test::TScopedEnvironment runtime("XDG_RUNTIME_DIR", data / "run");
  quire::test::TScopedEnvironment state("XDG_STATE_HOME", data / "state");
  quire::test::TScopedEnvironment config("XDG_CONFIG_HOME", data / "config");
  quire::test::TScopedEnvironment cache("XDG_CACHE_HOME", data / "cache");
  quire::test::TScopedEnvironment temp("TMPDIR", data / "tmp");

  // The store the student's documents go to and the teacher fetches them from.
  quire::test::TTestStore store;
  ASSERT_NE(store.Port(), 0) << "run quire/teststore/setup.sh";
  ASSERT_TRUE(store.WriteStoreFile(data / "config"));
  std::ofstream(data / ("tmp/" + kQuestionID + ".question")) << "LED가 안 켜져요. 도와주세요!";

  ASSERT_TRUE(callcenter::AddTeacher(data.Path(), "kim", "pw"));
  callcenter::TServerProcess server(data.Path());
  ASSERT_NE(server.Port(), 0);
  auto relay = std::make_unique<velotap::TRelayProcess>();
  ASSERT_NE(relay->Port(), 0);

  // The student's program and its options file beside it.
  const std::string ini = std::string(VELOTAP_PROGRAM_PATH) + ".ini";
  std::ofstream(ini) << "[Server]\nHost=127.0.0.1\nPort=" << server.Port() << "\n[Remote]\nHost=127.0.0.1\nPort="
                     << relay->Port() << "\n";
  struct TRemove {
    std::string Name;
    ~TRemove() { std::filesystem::remove(Name); }
  } removeIni{ini};
  TXvfb studentDisplay(kStudentWidth, kStudentHeight);
  ASSERT_FALSE(studentDisplay.Name().empty());
  const std::unique_ptr<Display, int (*)(Display*)> studentConnection(XOpenDisplay(studentDisplay.Name().c_str()),
                                                                       XCloseDisplay);
  ASSERT_TRUE(studentConnection);
  Display* student = studentConnection.get();

  // The teacher logs in first.
  TViewerOptions options;
  options.Port = server.Port();
  options.RelayPort = relay->Port();
  options.User = "kim";
  TMainWindow window(options);
  window.show();
  Child<QLineEdit>(window, "password").setText("pw");
  QTest::mouseClick(&Child<QPushButton>(window, "logIn"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Child<QPushButton>(window, "refresh").isVisible(); })) << "logged in";

  // The student asks: velotap uploads the documents and files the question.
  std::unique_ptr<callcenter::TChildProcess> velotap;
  {
    quire::test::TScopedEnvironment studentX("DISPLAY", studentDisplay.Name());
    velotap = std::make_unique<callcenter::TChildProcess>(
        std::vector<std::string>{VELOTAP_PROGRAM_PATH, "-id=" + kQuestionID, "-screen_shot=true"});
  }
  auto& questions = Child<QListWidget>(window, "questions");
  ASSERT_TRUE(WaitUntil([&] { return questions.count() == 1; }, 60s)) << "the student's question is filed";
  questions.setCurrentRow(0);
  QTest::mouseClick(&Child<QPushButton>(window, "take"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window.CurrentStudent() != 0; }));

  // The question's documents: the student's question and the screenshot velotap took.
  QTest::mouseClick(&Child<QPushButton>(window, "fetch"), Qt::LeftButton);
  auto& documents = Child<QListWidget>(window, "documents");
  ASSERT_TRUE(WaitUntil([&] { return documents.count() == 2 && Child<QPushButton>(window, "fetch").isEnabled(); }, 30s));
  const std::filesystem::path folder = TMainWindow::DocumentFolder(kQuestionID).toStdString();
  EXPECT_EQ(quire::test::ReadFile(folder / (kQuestionID + ".question")), "LED가 안 켜져요. 도와주세요!");
  EXPECT_EQ(quire::test::ReadFile(folder / (kQuestionID + ".jpg")).substr(0, 2), "\xFF\xD8");

  // Chat both ways: the teacher's line goes out, and the student types an answer into velotap's
  // chat box on the student's display.
  auto& chatInput = Child<QLineEdit>(window, "chatInput");
  chatInput.setText("안녕! 무엇을 도와줄까?");
  QTest::keyClick(&chatInput, Qt::Key_Return);
  auto chatLog = [&] { return Child<QTextBrowser>(window, "chatLog").toPlainText(); };
  ASSERT_TRUE(WaitUntil([&] { return chatLog().contains("무엇을 도와줄까?"); }));
  // velotap's window is 330 x 500 with the input box along its bottom edge.
  ASSERT_TRUE(XDoTool(studentDisplay.Name(), {"search", "--sync", "--onlyvisible", "--name", "OrvexIT", "mousemove",
                                              "--window", "%1", "165", "470", "click", "1"}));
  ASSERT_TRUE(XDoTool(studentDisplay.Name(), {"type", "--delay", "20", "my led stays dark"}));
  ASSERT_TRUE(XDoTool(studentDisplay.Name(), {"key", "Return"}));
  EXPECT_TRUE(WaitUntil([&] { return chatLog().contains("my led stays dark"); })) << chatLog().toStdString();

  // Remote control: the teacher asks, the student says yes in velotap's question box.
  const TTestPicture picture(student, 520, 300, 480, 400);
  QTest::mouseClick(&Child<QPushButton>(window, "askRemote"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (window.RemoteWindow()) return true;
        // The box has the focus once it shows; Return picks its default button, "Yes".
        XDoTool(studentDisplay.Name(), {"key", "Return"});
        QApplication::processEvents(QEventLoop::AllEvents, 300);
        return window.RemoteWindow() != nullptr;
      },
      30s))
      << "the student accepted and the viewer joined through the relay";
  TRemoteWindow& remote = *window.RemoteWindow();
  TScreenView& view = remote.Screen();
  remote.resize(900, 700);
  ASSERT_TRUE(WaitUntil([&] { return view.Picture().width() == kStudentWidth; }));

  // The decoded screen is the student's screen.
  tessel::test::TScreenPainter studentScreen(studentDisplay.Name());
  double psnr = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        psnr = tessel::test::Psnr(studentScreen.Read(kStudentWidth, kStudentHeight), PixelsOf(view.Picture()));
        return psnr > 30;
      },
      10s))
      << psnr << " dB";
  std::cout << "picture against the student's screen: " << psnr << " dB" << std::endl;
  Shot(view.Picture(), "student-screen-as-decoded");
  Shot(window.grab().toImage(), "teacher-main");
  Shot(remote.grab().toImage(), "teacher-remote");

  // The teacher's pointer over the picture moves the student's pointer to the same place.
  const QPoint over = view.PictureRect().topLeft() + QPoint(view.PictureRect().width() * 3 / 4,
                                                             view.PictureRect().height() / 2);
  const auto target = view.StudentPoint(over);
  ASSERT_TRUE(target);
  QMouseEvent move(QEvent::MouseMove, over, view.mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  std::pair<int, int> pointer;
  EXPECT_TRUE(WaitUntil([&] { return (pointer = PointerOf(student)) == std::pair{target->x(), target->y()}; }))
      << pointer.first << "," << pointer.second << " instead of " << target->x() << "," << target->y();

  // Keys typed over the picture type a word into a window on the student's display.
  velotap::TRecorder recorder(studentDisplay.Name());
  ASSERT_TRUE(recorder.Ok());
  view.setFocus();
  QTest::keyClicks(&view, "hi there");
  recorder.Collect([&](const std::string&) { return recorder.Typed() == "hi there"; });
  EXPECT_EQ(recorder.Typed(), "hi there");

  // The relay goes away: the teacher's window says the session ended; the student's program goes on.
  relay.reset();
  EXPECT_TRUE(WaitUntil([&] { return remote.Ended(); })) << remote.Status().toStdString();
  EXPECT_EQ(velotap->Wait(100ms), -1) << "velotap is still running";

  // The teacher ends the question, which ends the student's conversation too.
  QTest::mouseClick(&Child<QPushButton>(window, "endQuestion"), Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return window.CurrentStudent() == 0; }));
  window.close();
  QApplication::processEvents();
}

}  // namespace
}  // namespace teacher
