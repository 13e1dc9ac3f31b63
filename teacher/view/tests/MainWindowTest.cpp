/*
 * Tests the teacher's main window against a real call center server and relay run as child
 * processes: a refused login and an unreachable server, a question taken through chat and remote
 * control, and the fetching of a question's documents from a test store. The TeacherView fixture
 * registers teacher "kim" with kPassword, starts the server in SetUp and reads the relay's port
 * from its output. TRelayStudent stands in for the student's end of the relay: its socket callback
 * fills fields under a mutex, and the tests block on its condition variable with 10 s limits.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextBrowser>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

#include <ChildProcess.h>
#include <Peers.h>
#include <QtTestApp.h>
#include <WidgetTesting.h>
#include <ScopedEnvironment.h>
#include <TempFolder.h>
#include <TestStore.h>
#include <quire/Quire.h>
#include <wire/ScreenFrame.h>
#include <teacher/view/MainWindow.h>
#include <teacher/view/RemoteWindow.h>
#include <teacher/view/ScreenView.h>

namespace teacher {
namespace {

using namespace std::chrono_literals;
using foundation::Child;
using foundation::Shot;
using foundation::WaitUntil;
using foundation::TJsonData;

// Non-ASCII, with a space and double quotes, so that the login has to carry the password through
// unchanged.
const std::string kPassword = "선생님 \"비밀\"";

// The student's end of the relay: a bare packet client that answers every batch request with one
// batch of a fixed picture (orange left half, blue right half) and keeps the input it receives.
class TRelayStudent {
 public:
  // 320 wide, so SendBatch splits the picture into two halves at x = 160.
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;

  TRelayStudent() {
    // Runs on the socket's own thread; every packet is handled under FLock and wakes every waiter.
    FSocket.OnReceived = [this](velotap::TSuperSocketClient&, wire::TPacket APacket) {
      const uint8_t* bytes = APacket.Bytes();
      std::lock_guard lock(FLock);
      // A packet of type 101 sets FNumber, which Connect waits for and the test passes on to
      // sp_RemoteAccepted.
      if (APacket.Type() == 101) {
        FNumber = wire::PacketNumber(APacket);
      } else if (APacket.Type() == wire::ftAskTessel) {
        SendBatch();
      } else if (APacket.Type() >= 106) {
        FInput.emplace_back(bytes, bytes + APacket.Size());
      }
      FChanged.notify_all();
    };
  }
  ~TRelayStudent() { FSocket.Terminate(); }
  // Returns nothing when no number has come within 10 s.
  std::optional<int32_t> Connect(int APort) {
    FSocket.Connect("127.0.0.1", APort);
    std::unique_lock lock(FLock);
    FChanged.wait_for(lock, 10s, [this] { return FNumber.has_value(); });
    return FNumber;
  }
  void Leave() { FSocket.Disconnect(); }
  // The input packets, once there are at least ACount.
  std::vector<std::vector<uint8_t>> Input(size_t ACount) {
    std::unique_lock lock(FLock);
    FChanged.wait_for(lock, 10s, [&] { return FInput.size() >= ACount; });
    return FInput;
  }

 private:
  void Send(std::vector<uint8_t> ABytes) {
    // Writes the packet's whole length, low byte first, into its first two bytes; the 11-byte
    // frame start gets {11, 0, ...}.
    ABytes[0] = uint8_t(ABytes.size());
    ABytes[1] = uint8_t(ABytes.size() >> 8);
    FSocket.Send(wire::TPacket(ABytes.data()));
  }
  void SendBatch() {
    // The width 320 goes in as low byte 0x40 and high byte 0x01; the height 200 fits in its low
    // byte.
    Send({0, 0, wire::ftFrameStart, kWidth & 0xFF, kWidth >> 8, kHeight, 0, 1, 0, 0, 0});
    // The first pixel packet fills x 0 and the second x 160, each 160 wide and kHeight high; their
    // colours are the ones the test reads back at (10,10) and (300,190).
    Send({0, 0, wire::ftPixel, 0, 0, 0, 0, 160, 0, kHeight, 0, 0xFF, 0x80, 0x00});
    Send({0, 0, wire::ftPixel, 160, 0, 0, 0, 160, 0, kHeight, 0, 0x20, 0x40, 0xC0});
    // Sent from inside OnReceived, with FLock held.
    Send({0, 0, wire::ftFrameEnd});
  }

  std::mutex FLock;  // guards FNumber and FInput
  std::condition_variable FChanged;
  std::optional<int32_t> FNumber;
  std::vector<std::vector<uint8_t>> FInput;
  // Terminate in the destructor stops this socket before FLock, FChanged and FInput, which its
  // callback uses, are destroyed.
  velotap::TSuperSocketClient FSocket{false};
};

// TQtApplicationFirst is the first base, so it is built before ::testing::Test and every member
// below.
struct TeacherView : foundation::TQtApplicationFirst, ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(callcenter::AddTeacher(Data.Path(), "kim", kPassword));
    Server = std::make_unique<callcenter::TServerProcess>(Data.Path());
    ASSERT_NE(Server->Port(), 0);
    // The relay runs with "--port 0" and prints "listening " followed by its port; substr(10)
    // skips those ten characters.
    const auto listening = Relay.WaitForLine("listening ");
    ASSERT_TRUE(listening);
    Options.Port = Server->Port();
    Options.RelayPort = std::stoi(listening->substr(10));
    Options.User = "kim";
  }
  void LogIn(TMainWindow& AWindow, const std::string& APassword) {
    Child<QLineEdit>(AWindow, "password").setText(QString::fromStdString(APassword));
    QTest::mouseClick(&Child<QPushButton>(AWindow, "logIn"), Qt::LeftButton);
  }
  QString ChatText(TMainWindow& AWindow) { return Child<QTextBrowser>(AWindow, "chatLog").toPlainText(); }

  foundation::TTempFolder Data;
  // Declared after Data so that the folder exists; the documents test checks that DocumentFolder
  // lies under this cache.
  quire::test::TScopedEnvironment Cache{"XDG_CACHE_HOME", Data / "cache"};
  std::unique_ptr<callcenter::TServerProcess> Server;
  // Built with the fixture, before SetUp starts the server.
  callcenter::TChildProcess Relay{{RELAY_PROGRAM, "--port", "0"}};
  TViewerOptions Options;
};

TEST_F(TeacherView, AWrongPasswordIsRefusedOnTheLoginPage) {
  TMainWindow window(Options);
  window.show();
  LogIn(window, "not the password");
  auto& status = Child<QLabel>(window, "loginStatus");
  // The login button stays enabled after a refusal, so the teacher can try again.
  ASSERT_TRUE(WaitUntil([&] { return status.text().startsWith("Login refused"); })) << status.text().toStdString();
  EXPECT_TRUE(Child<QPushButton>(window, "logIn").isEnabled()) << "the teacher may try again";
  Shot(window, "login-refused");

  // Nothing listens on port 1, so this window's login must report the server as unreachable.
  Options.Port = 1;
  TMainWindow nowhere(Options);
  LogIn(nowhere, kPassword);
  auto& nowhereStatus = Child<QLabel>(nowhere, "loginStatus");
  EXPECT_TRUE(WaitUntil([&] { return nowhereStatus.text().contains("cannot be reached"); }))
      << nowhereStatus.text().toStdString();
}

TEST_F(TeacherView, ServesAQuestionFromTheListToRemoteControl) {
  // A question already waiting when the teacher logs in, and one that comes in afterwards.
  callcenter::TStudent early;
  ASSERT_TRUE(early.Connect(Server->Port()));
  ASSERT_TRUE(early.Login("먼저온학생"));
  early.Client.sp_AskQuestion("doc-early");

  TMainWindow window(Options);
  window.show();
  Shot(window, "login");
  LogIn(window, kPassword);
  auto& questions = Child<QListWidget>(window, "questions");
  ASSERT_TRUE(WaitUntil([&] { return questions.count() == 1; }));
  EXPECT_TRUE(questions.item(0)->text().contains("먼저온학생"));

  callcenter::TStudent student;
  ASSERT_TRUE(student.Connect(Server->Port()));
  ASSERT_TRUE(student.Login("학생1"));
  student.Client.sp_AskQuestion("doc-0001");
  ASSERT_TRUE(WaitUntil([&] { return questions.count() == 2; })) << "a new question shows at once";
  Shot(window, "questions");

  // Take the new one.
  QListWidgetItem* item = questions.findItems("학생1", Qt::MatchStartsWith).value(0);
  // value(0) yields nullptr when no item starts with the name.
  ASSERT_TRUE(item);
  questions.setCurrentItem(item);
  QTest::mouseClick(&Child<QPushButton>(window, "take"), Qt::LeftButton);
  // The student side is told who took the question; taker_id is the teacher's connection number,
  // which the student then addresses its chat, remote acceptance and end of question to.
  const auto taken = student.Take("TakenQuestion");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->GetValues("taker_user_id"), "kim");
  const int32_t teacherID = taken->GetIntegers("taker_id");
  ASSERT_TRUE(WaitUntil([&] { return window.CurrentStudent() == student.Client.ConnectionID(); }));
  EXPECT_EQ(questions.count(), 1) << "a taken question leaves the waiting list";
  EXPECT_EQ(Child<QLabel>(window, "conversationTitle").text(), "Question of 학생1");

  // Chat both ways.
  auto& input = Child<QLineEdit>(window, "chatInput");
  // Korean text comes through the input method, not as key clicks.
  input.setText("안녕하세요, <b>무엇을</b> 도와줄까요?");
  // setText is used because Korean text arrives through the input method rather than as key
  // clicks.
  QTest::keyClick(&input, Qt::Key_Return);
  const auto fromTeacher = student.Take("Chat");
  ASSERT_TRUE(fromTeacher);
  EXPECT_EQ(fromTeacher->GetValues("msg"), "안녕하세요, <b>무엇을</b> 도와줄까요?");
  EXPECT_EQ(fromTeacher->GetIntegers("color"), TTeacherSession::kTeacherColor);
  // Colour 0x000000FF, in the same 0x00BBGGRR form as kTeacherColor; the "&" checks that the
  // student's text is shown as it was sent.
  student.Client.sp_Chat(teacherID, "코드가 안 돌아가요 & 멈춰요", 0x000000FF);
  ASSERT_TRUE(WaitUntil([&] { return ChatText(window).contains("코드가 안 돌아가요 & 멈춰요"); }))
      << ChatText(window).toStdString();
  // The teacher's own "<b>" appears in the plain text only if the line was shown as text, not
  // rendered as markup.
  EXPECT_TRUE(ChatText(window).contains("<b>무엇을</b>")) << "the teacher's own line, as text, not markup";
  Shot(window, "chat");

  // Remote control: asked, accepted with the relay's number, and the screen window opens on it.
  QTest::mouseClick(&Child<QPushButton>(window, "askRemote"), Qt::LeftButton);
  ASSERT_TRUE(student.Take("AskRemote"));
  TRelayStudent screen;
  // The number the relay gives the fake student is what the viewer needs to join the same session.
  const auto number = screen.Connect(Options.RelayPort);
  ASSERT_TRUE(number);
  student.Client.sp_RemoteAccepted(teacherID, *number);
  ASSERT_TRUE(WaitUntil([&] { return window.RemoteWindow() != nullptr; }));
  TRemoteWindow& remote = *window.RemoteWindow();
  TScreenView& view = remote.Screen();
  ASSERT_TRUE(WaitUntil([&] { return view.Picture().width() == TRelayStudent::kWidth; }));
  // Left half orange and right half blue, as SendBatch drew them.
  EXPECT_EQ(view.Picture().pixel(10, 10) & 0xFFFFFF, 0xFF8000u);
  EXPECT_EQ(view.Picture().pixel(300, 190) & 0xFFFFFF, 0x2040C0u);
  EXPECT_TRUE(remote.Status().startsWith("Connected")) << remote.Status().toStdString();
  remote.resize(800, 560);
  QApplication::processEvents();
  Shot(remote, "remote");

  // The pointer over the middle of the picture is the middle of the student's screen; a click and
  // the Korean/English key follow.
  const QPoint middle = view.PictureRect().center();
  QMouseEvent move(QEvent::MouseMove, middle, view.mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, middle);
  // QTest knows no key beyond the ASCII ones: the Korean/English key goes as plain events.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Hangul, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Hangul, Qt::NoModifier);
  QApplication::sendEvent(&view, &press);
  QApplication::sendEvent(&view, &release);
  // Five packets: the cursor position, left down, left up, then key down (106) and key up (107)
  // for virtual key 0x15, the Hangul key; each key packet is length 5, type, key, 0.
  const auto sent = screen.Input(5);
  ASSERT_EQ(sent.size(), 5u);
  const auto expectedPoint = view.StudentPoint(middle);
  ASSERT_TRUE(expectedPoint);
  EXPECT_NEAR(expectedPoint->x(), 160, 1);
  EXPECT_NEAR(expectedPoint->y(), 100, 1);
  EXPECT_EQ(sent[0], wire::CursorPacket(expectedPoint->x(), expectedPoint->y()));
  // The button packets carry 0, 0; the position went ahead in the cursor packet.
  EXPECT_EQ(sent[1], wire::MousePacket(wire::mfLeftDown, 0, 0));
  EXPECT_EQ(sent[2], wire::MousePacket(wire::mfLeftUp, 0, 0));
  EXPECT_EQ(sent[3], (std::vector<uint8_t>{5, 0, 106, 0x15, 0}));
  EXPECT_EQ(sent[4], (std::vector<uint8_t>{5, 0, 107, 0x15, 0}));

  // Shift and the right button held when the window loses the focus are released on the student's
  // side, which would otherwise keep them down.
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(&view, &shift);
  QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, middle);
  QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&view, &focusOut);
  const auto released = screen.Input(9);
  ASSERT_EQ(released.size(), 9u);
  EXPECT_EQ(released[5], (std::vector<uint8_t>{5, 0, 106, 0x10, 0}));
  EXPECT_EQ(released[6], wire::MousePacket(wire::mfRightDown, 0, 0));
  EXPECT_EQ(released[7], (std::vector<uint8_t>{5, 0, 107, 0x10, 0}));
  EXPECT_EQ(released[8], wire::MousePacket(wire::mfRightUp, 0, 0));

  // The student's side leaves the relay: the window says so.
  screen.Leave();
  // The relay ends the session when the student's end leaves, and the view is disabled so no more
  // input is sent.
  ASSERT_TRUE(WaitUntil([&] { return remote.Ended(); }));
  EXPECT_TRUE(remote.Status().contains("ended")) << remote.Status().toStdString();
  EXPECT_FALSE(view.isEnabled()) << "no input goes to a session that has ended";
  Shot(remote, "remote-ended");

  // The student ends the question: the conversation closes and the remote window with it.
  student.Client.sp_EndQuestion(teacherID);
  // Ending the question from the student's side clears CurrentStudent, disables the chat input and
  // closes the remote window.
  ASSERT_TRUE(WaitUntil([&] { return window.CurrentStudent() == 0; }));
  EXPECT_TRUE(ChatText(window).contains("The student ended the question."));
  EXPECT_FALSE(Child<QLineEdit>(window, "chatInput").isEnabled());
  EXPECT_TRUE(WaitUntil([&] { return window.RemoteWindow() == nullptr; }));
  Shot(window, "ended");
}

TEST_F(TeacherView, FetchesTheQuestionsDocumentsAndOpensTheScreenshot) {
  quire::test::TTestStore store;
  ASSERT_NE(store.Port(), 0) << "run quire/teststore/setup.sh";
  // A 64-character question id, used as the name of both uploaded objects.
  const std::string id = "5e1d" + std::string(60, 'c');
  QImage shot(400, 300, QImage::Format_RGB32);
  shot.fill(QColor(0x30, 0x90, 0x50));
  shot.save(QString::fromStdString(Data / "shot.jpg"), "JPG");
  quire::test::WriteFile(Data / "question.txt", "질문: 왜 LED가 안 켜져요?");
  // Puts id.jpg and id.question into the test bucket before the student asks; 0 means the upload
  // succeeded.
  QuireHandle handle = createQuireAt(nullptr, store.Endpoint().c_str(), quire::test::kAccessKeyID,
                                     quire::test::kSecretKey, quire::test::kRegion);
  ASSERT_EQ(uploadQuire(handle, quire::test::kBucket, (id + ".jpg").c_str(), (Data / "shot.jpg").c_str(), nullptr), 0);
  ASSERT_EQ(uploadQuire(handle, quire::test::kBucket, (id + ".question").c_str(), (Data / "question.txt").c_str(), nullptr),
            0);
  releaseQuire(handle);
  ASSERT_TRUE(store.WriteStoreFile(Data / "config"));
  // Set before the window is created, so that the viewer reads the store file written above.
  quire::test::TScopedEnvironment config("XDG_CONFIG_HOME", Data / "config");

  callcenter::TStudent student;
  ASSERT_TRUE(student.Connect(Server->Port()));
  ASSERT_TRUE(student.Login("학생2"));
  student.Client.sp_AskQuestion(id);
  TMainWindow window(Options);
  window.show();
  LogIn(window, kPassword);
  auto& questions = Child<QListWidget>(window, "questions");
  ASSERT_TRUE(WaitUntil([&] { return questions.count() == 1; }));
  QTest::mouseClick(&Child<QPushButton>(window, "take"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return window.CurrentStudent() != 0; }));

  QTest::mouseClick(&Child<QPushButton>(window, "fetch"), Qt::LeftButton);
  auto& documents = Child<QListWidget>(window, "documents");
  ASSERT_TRUE(WaitUntil([&] { return documents.count() == 2 && Child<QPushButton>(window, "fetch").isEnabled(); }, 30s));
  const std::filesystem::path folder = TMainWindow::DocumentFolder(id).toStdString();
  // rfind with position 0 returning 0 means the folder path starts with the cache path.
  EXPECT_EQ(folder.string().rfind(Data / "cache", 0), 0u) << "under the user's cache: " << folder;
  EXPECT_EQ(quire::test::ReadFile(folder / (id + ".question")), "질문: 왜 LED가 안 켜져요?");
  Shot(window, "documents");

  // The screenshot opens as a picture.
  QListWidgetItem* picture = documents.findItems("Screenshot", Qt::MatchStartsWith).value(0);
  ASSERT_TRUE(picture);
  // Emitting itemActivated stands in for a double-click or Enter on the item.
  emit documents.itemActivated(picture);
  QDialog* dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (dialog = window.findChild<QDialog*>()) != nullptr; }));
  QLabel* label = dialog->findChild<QLabel*>();
  ASSERT_TRUE(label);
  // The label's pixmap has the screenshot's own 400 x 300 size.
  EXPECT_EQ(label->pixmap().size(), QSize(400, 300));
  Shot(*dialog, "screenshot");
  dialog->close();

  // The teacher ends the question: the student is told, and the documents stay at hand.
  QTest::mouseClick(&Child<QPushButton>(window, "endQuestion"), Qt::LeftButton);
  // The student receives EndQuestion addressed to its own connection number, and the downloaded
  // documents stay available to fetch again.
  const auto ended = student.Take("EndQuestion");
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->GetIntegers("to_id"), student.Client.ConnectionID());
  EXPECT_EQ(window.CurrentStudent(), 0);
  EXPECT_TRUE(Child<QPushButton>(window, "fetch").isEnabled());
}

}  // namespace
}  // namespace teacher
