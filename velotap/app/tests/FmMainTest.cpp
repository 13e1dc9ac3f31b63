/*
 * End-to-end tests of the student's window against a real call-center server process, a local
 * object store and, for remote control, a relay process. All of them are redirected into a
 * temporary folder through TMPDIR and XDG_CONFIG_HOME. HelpCall writes the question's documents
 * and the options file before each window opens, and a scripted teacher client takes the question,
 * chats and asks for remote control while WaitUntil keeps the Qt loop running. TBoxAnswer answers
 * modal boxes from a timer, and StoredDocuments reads back what reached the store, so each test
 * can check screens, sizes, chat lines and stored objects.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include <QtTestApp.h>
#include <WidgetTesting.h>
#include <TempFolder.h>
#include <callcenter/CallStore.h>
#include <foundation/Folders.h>
#include <quire/Quire.h>

#include <velotap/app/Core.h>
#include <velotap/app/FmMain.h>
#include <velotap/app/Frames.h>
#include <velotap/app/Option.h>
#include "Peers.h"
#include "RemoteTestSupport.h"
#include "ScopedEnvironment.h"
#include "TestStore.h"

namespace velotap {
namespace {

using namespace std::chrono_literals;
using foundation::Shot;
using foundation::WaitUntil;
using foundation::TJsonData;

const std::string kTeacherPassword = "선생님 pw";
// Used both as the question ID and in the listing that StoredDocuments runs against the store.
const std::string kID = "3f9a0c11d2e4b7a8";

// The names of the store's objects that belong to the question.
std::set<std::string> StoredDocuments(const quire::test::TTestStore& AStore) {
  std::set<std::string> names;
  struct TCollect {
    static void Add(void* AContext, const char* AName, int32_t) { static_cast<std::set<std::string>*>(AContext)->insert(AName); }
  };
  QuireHandle store = createQuireAt(&names, AStore.Endpoint().c_str(), quire::test::kAccessKeyID, quire::test::kSecretKey,
                                    quire::test::kRegion);
  // Lists under kID in the test bucket; each name reaches TCollect::Add through the set pointer
  // given at creation.
  listQuire(store, quire::test::kBucket, kID.c_str(), &TCollect::Add);
  releaseQuire(store);
  return names;
}

// A student's help call from the start: the question's files in the temporary folder, the store
// file, the call-center program with one teacher account, and the options pointing at it.
struct HelpCall : foundation::TQtApplicationFirst, ::testing::Test {
  void SetUp() override {
    // A zero port means the local store is not running; the message names the script that starts
    // it.
    ASSERT_NE(Store.Port(), 0) << "run quire/teststore/setup.sh";
    std::filesystem::create_directories(Data / "tmp");
    ASSERT_TRUE(Store.WriteStoreFile(Data / "config"));
    // Creates one teacher account whose password the scripted teacher logs in with.
    ASSERT_TRUE(callcenter::AddTeacher(Data.Path(), "kim", kTeacherPassword));
    Server = std::make_unique<callcenter::TServerProcess>(Data.Path());
    ASSERT_NE(Server->Port(), 0);
    std::filesystem::remove(TOption::Obj().IniFileName());
    // Overwrites the options so the window connects to this test's server on the loopback address.
    std::ofstream(TOption::Obj().IniFileName()) << "[Server]\nHost=127.0.0.1\nPort=" << Server->Port() << "\n";
  }
  void TearDown() override { std::filesystem::remove(TOption::Obj().IniFileName()); }

  void WriteDocuments(size_t ASize) {
    // Quotes, a literal backslash-n and CRLF check that the text survives the upload; ASize pads
    // each file to control how long the upload runs.
    std::ofstream(Data / ("tmp/" + kID + ".question")) << "LED가 \"안\" 켜져요\\n" << std::string(ASize, 'q');
    std::ofstream(Data / ("tmp/" + kID + ".editor")) << "print('hi')\r\n" << std::string(ASize, 'e');
    std::ofstream(Data / ("tmp/" + kID + ".terminal")) << ">>> " << std::string(ASize, 't');
  }
  std::unique_ptr<callcenter::TTeacher> Teacher() {
    auto teacher = std::make_unique<callcenter::TTeacher>(Server->Port(), "kim", kTeacherPassword);
    EXPECT_TRUE(teacher->Take("OkLogin"));
    return teacher;
  }
  std::unique_ptr<TfmMain> OpenWindow(bool AScreenShot = false) {
    auto window = std::make_unique<TfmMain>(TQuestionStart{kID, AScreenShot});
    window->show();
    return window;
  }

  foundation::TTempFolder Data;
  quire::test::TTestStore Store;
  // Declared after Data so the folder exists before these point TMPDIR and XDG_CONFIG_HOME into
  // it; members are built in declaration order and undone in reverse.
  quire::test::TScopedEnvironment Temp{"TMPDIR", Data / "tmp"};
  quire::test::TScopedEnvironment Config{"XDG_CONFIG_HOME", Data / "config"};
  std::unique_ptr<callcenter::TServerProcess> Server;
};

// Answers the next message box with AButton and keeps its text.
class TBoxAnswer {
 public:
  explicit TBoxAnswer(QMessageBox::StandardButton AButton) {
    // Polls every 50 ms for the active modal box, because the box is opened from inside the code
    // under test; each timeout that finds one records its text and clicks AButton.
    QObject::connect(&FPoll, &QTimer::timeout, [this, AButton] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Text = box->text().toStdString();
        box->button(AButton)->click();
      }
    });
    FPoll.start(50);
  }
  std::string Text;

 private:
  QTimer FPoll;
};

std::string LogText(QTextEdit* ALog) { return ALog->toPlainText().toStdString(); }

TEST_F(HelpCall, ATeacherTakesTheQuestionAndTheyChatBothWays) {
  WriteDocuments(0);
  auto teacher = Teacher();
  auto window = OpenWindow();
  EXPECT_EQ(window->Screen(), "connecting");
  // The connecting screen fixes the window at 320 by 240; the chat later grows it to 330 by 500.
  EXPECT_EQ(window->size(), QSize(320, 240));
  Shot(*window, "1-connecting");

  ASSERT_TRUE(WaitUntil([&] { return window->Screen() == "waiting"; }));
  Shot(*window, "3-waiting");
  const auto question = teacher->Take("NewQuestion");
  ASSERT_TRUE(question);
  EXPECT_EQ(question->GetValues("doc_id"), kID);
  const int32_t me = question->GetIntegers("student_id");
  // The student ID the teacher sees is this client's connection ID.
  EXPECT_EQ(me, TTextClient::Obj().ConnectionID());
  EXPECT_EQ(StoredDocuments(Store), (std::set<std::string>{kID + ".editor", kID + ".question", kID + ".terminal"}))
      << "no screenshot without -screen_shot=true";

  // Another student's question being taken changes nothing here.
  TJsonData other;
  other.SetValues("Code", "TakenQuestion");
  other.SetIntegers("student_id", me + 1);
  other.SetIntegers("taker_id", 77);
  // Posts a TakenQuestion for student me + 1 on the bus, which the window must ignore.
  TCore::Obj().View().AsyncBroadcast(other);
  QTest::qWait(200);
  EXPECT_EQ(window->Screen(), "waiting");

  teacher->Command("take " + std::to_string(me));
  ASSERT_TRUE(WaitUntil([&] { return window->Screen() == "chat"; }));
  EXPECT_EQ(window->size(), QSize(330, 500));
  EXPECT_EQ(window->lbTitle->text().toStdString(), "Chat - kim");
  EXPECT_GT(window->frChat->PeerID, 0);
  // The atomic TakerID must name the same teacher as the chat frame's peer.
  EXPECT_EQ(TakerID.load(), window->frChat->PeerID);
  EXPECT_EQ(window->frChat->DocID, kID);

  // Quotes and a backslash check that the chat line survives the JSON wire format unchanged in
  // both directions.
  const std::string fromTeacher = "선생님: \"따옴표\" 와 back\\slash";
  teacher->Command("chat " + std::to_string(me) + " " + fromTeacher);
  ASSERT_TRUE(WaitUntil([&] { return LogText(window->frChat->moChatAll).find(fromTeacher) != std::string::npos; }));
  EXPECT_NE(LogText(window->frChat->moChatAll).find("kim ("), std::string::npos);
  // A line from the teacher lands only in the full log, not in the teachers' log.
  EXPECT_EQ(LogText(window->frChat->moChatAdmin), "") << "a teacher's line to a student is not a teachers' line";

  // Blanks alone send nothing; Shift+Enter breaks the line; Enter sends the trimmed text.
  QPlainTextEdit* input = window->frChat->edMsg;
  input->setFocus();
  // With blanks only, Enter leaves nothing to send and still empties the box.
  QTest::keyClicks(input, "   ");
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_EQ(input->toPlainText(), "");
  input->insertPlainText(QString::fromUtf8("고마워요 \"네\" a\\b"));
  QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
  input->insertPlainText(QString::fromUtf8("둘째 줄  "));
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_EQ(input->toPlainText(), "");
  // Trailing blanks after the second line are trimmed, while the Shift+Enter break stays as a
  // newline.
  const std::string fromStudent = "고마워요 \"네\" a\\b\n둘째 줄";
  // The first Chat the teacher hears is its own line echoed back, so the student's line is the
  // second.
  ASSERT_TRUE(teacher->Take("Chat"));  // its own line first
  const auto heard = teacher->Take("Chat");
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->GetValues("msg"), fromStudent);
  ASSERT_TRUE(WaitUntil([&] { return LogText(window->frChat->moChatAll).find("둘째 줄") != std::string::npos; }));
  Shot(*window, "4-chat");

  // The teacher asks for remote control; the student says no, then yes (this build then tells the
  // teacher that remote control failed).
  const struct {
    QMessageBox::StandardButton Button;
    const char* Reply;
  } answers[] = {{QMessageBox::No, "RemoteCanceled"}, {QMessageBox::Yes, "RemoteError"}};
  for (const auto& answer : answers) {
    // A new box answerer for each round, so Text starts empty and the wait below sees only this
    // round's box.
    TBoxAnswer box(answer.Button);
    teacher->Command("remote " + std::to_string(me));
    ASSERT_TRUE(WaitUntil([&] { return !box.Text.empty(); })) << answer.Reply;
    EXPECT_EQ(box.Text, "원격제어 요청이 들어왔습니다. 수락하시겠습니까?");
    const auto reply = teacher->Take(answer.Reply);
    ASSERT_TRUE(reply) << answer.Reply;
    EXPECT_EQ(reply->GetIntegers("from_id"), me);
  }

  teacher->Command("end " + std::to_string(me));
  // The teacher's end shows as a line in the chat log rather than closing the window.
  ASSERT_TRUE(WaitUntil(
      [&] { return LogText(window->frChat->moChatAll).find("상대방이 상담을 종료하였습니다.") != std::string::npos; }));
  Shot(*window, "5-chat-ended");

  window->close();
  EXPECT_TRUE(TCore::Obj().IsFinalized());
  // All three documents stay in the store once the question was filed.
  EXPECT_EQ(StoredDocuments(Store).size(), 3u) << "a filed question keeps its documents";
}

TEST_F(HelpCall, NoTeacherOnlineFilesTheQuestionForAnEMailAnswer) {
  WriteDocuments(0);
  auto window = OpenWindow();
  bool ended = false;
  window->OnEndApplication = [&] { ended = true; };
  ASSERT_TRUE(WaitUntil([&] { return window->Screen() == "email"; }));
  Shot(*window, "6-email");
  // Polls the server's own database until the e-mail inquiry is recorded, reopening it each time
  // to see fresh data.
  ASSERT_TRUE(WaitUntil([&] {
    callcenter::TCallStore store(Data / "callcenter.db");
    return store.EMailInquiryCount() == 1;
  }));
  // The confirm button raises OnEndApplication and hides the window; Finalize is then called by
  // hand, as main does after the loop.
  TfrEMailInquiry::Obj().btConfirm->click();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(window->isVisible());
  TCore::Obj().Finalize();
  EXPECT_EQ(StoredDocuments(Store).size(), 3u) << "the answer by e-mail needs the documents";
}

// A teacher who logs in after the question was filed for an answer by e-mail may still take it:
// the e-mail notice gives way to the chat instead of covering it.
TEST_F(HelpCall, ATeacherWhoComesLaterTakesAQuestionFiledForEMail) {
  WriteDocuments(0);
  auto window = OpenWindow();
  window->OnEndApplication = [] {};
  ASSERT_TRUE(WaitUntil([&] { return window->Screen() == "email"; }));
  auto teacher = Teacher();
  teacher->Command("take " + std::to_string(TTextClient::Obj().ConnectionID()));
  ASSERT_TRUE(WaitUntil([&] { return window->Screen() == "chat"; }));
  // The e-mail frame is destroyed once the chat takes over.
  EXPECT_FALSE(TfrEMailInquiry::Exists());
  EXPECT_EQ(window->lbTitle->text().toStdString(), "Chat - kim");
  window->close();
}

TEST_F(HelpCall, ClosingWhileUploadingWithdrawsTheDocumentsAndFilesNothing) {
  // Documents large enough that the upload is still running when the student closes.
  WriteDocuments(24 << 20);
  auto teacher = Teacher();
  auto window = OpenWindow();
  ASSERT_TRUE(WaitUntil([&] { return window->Screen() == "uploading" && !TfrUpload::Obj().lbMsg->text().isEmpty(); }));
  Shot(*window, "2-uploading");
  EXPECT_TRUE(window->UploadRunning());
  // Calls the handler directly, as the frame's button would, and returns only after the upload has
  // stopped.
  TfrUpload::Obj().btClose->OnClick();  // the close button the student sees on the frame
  EXPECT_FALSE(window->UploadRunning());
  // Documents already uploaded are withdrawn, so the store holds none.
  EXPECT_EQ(StoredDocuments(Store), std::set<std::string>{});
  QTest::qWait(300);
  // Waits up to one second to show that the server never announced the question.
  EXPECT_FALSE(teacher->Take("NewQuestion", 1s)) << "the student left before the question was filed";
}

// The lines of a chat log that hold ANeedle, each with whether it is drawn in red.
std::vector<bool> RedLines(QTextEdit* ALog, const std::string& ANeedle) {
  std::vector<bool> lines;
  for (QTextBlock block = ALog->document()->begin(); block.isValid(); block = block.next()) {
    if (block.text().toStdString().find(ANeedle) == std::string::npos) continue;
    // A line with no format ranges counts as not red; otherwise every range must be red.
    bool red = !block.textFormats().isEmpty();
    for (const QTextLayout::FormatRange& range : block.textFormats())
      red = red && range.format.foreground().color() == QColor(Qt::red);
    lines.push_back(red);
  }
  return lines;
}

// A question in the chat with the teacher, remote control asked and accepted by the student.
struct RemoteControl : HelpCall {
  void SetUp() override {
    HelpCall::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so a failure there must stop this one
    // too.
    if (HasFatalFailure()) return;
    WriteDocuments(0);
    Teach = Teacher();
    Window = OpenWindow();
    Window->OnRemoteAccepted = [] { TCore::Obj().AcceptRemote(); };
    ASSERT_TRUE(WaitUntil([&] { return Window->Screen() == "waiting"; }));
    const auto question = Teach->Take("NewQuestion");
    ASSERT_TRUE(question);
    Me = question->GetIntegers("student_id");
    Teach->Command("take " + std::to_string(Me));
    ASSERT_TRUE(WaitUntil([&] { return Window->Screen() == "chat"; }));
  }
  void UseRelay(int APort) {
    // Appends a Remote section to the options this fixture already wrote, pointing remote control
    // at APort.
    std::ofstream(TOption::Obj().IniFileName(), std::ios::app) << "[Remote]\nHost=127.0.0.1\nPort=" << APort << "\n";
  }
  // The teacher's next line of that code, while the student's window goes on running.
  std::optional<TJsonData> TeacherHears(const std::string& ACode, std::chrono::milliseconds ATimeout = 10s) {
    std::optional<TJsonData> line;
    // Each try waits only 10 ms, so the Qt loop keeps running between tries.
    WaitUntil([&] { return (line = Teach->Take(ACode, 10ms)).has_value(); }, ATimeout);
    return line;
  }
  void Accept() {
    TBoxAnswer box(QMessageBox::Yes);
    Teach->Command("remote " + std::to_string(Me));
    ASSERT_TRUE(WaitUntil([&] { return !box.Text.empty(); }));
  }

  std::unique_ptr<callcenter::TTeacher> Teach;
  std::unique_ptr<TfmMain> Window;
  int32_t Me = 0;
};

TEST_F(RemoteControl, TheRelayNumberGoesToTheTeacherAndTheStudentSeesTheViewerComeAndGo) {
  TRelayProcess relay;
  ASSERT_NE(relay.Port(), 0);
  UseRelay(relay.Port());
  Accept();
  const auto accepted = TeacherHears("RemoteAccepted");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->GetIntegers("from_id"), Me);
  EXPECT_EQ(accepted->GetIntegers("to_id"), Window->frChat->PeerID);

  {
    TViewer viewer(relay.Port());
    // The code from RemoteAccepted is what a viewer needs to join this student on the relay.
    ASSERT_TRUE(viewer.Join(accepted->GetIntegers("code")));
    ASSERT_TRUE(WaitUntil([&] { return !RedLines(Window->frChat->moChatAll, "원격제어가 시작되었습니다.").empty(); }));
  }
  ASSERT_TRUE(WaitUntil([&] { return !RedLines(Window->frChat->moChatAll, "원격제어가 종료되었습니다.").empty(); }));
  // Exactly one start line and one end line, each drawn fully in red.
  EXPECT_EQ(RedLines(Window->frChat->moChatAll, "원격제어가 시작되었습니다."), std::vector<bool>{true});
  EXPECT_EQ(RedLines(Window->frChat->moChatAll, "원격제어가 종료되었습니다."), std::vector<bool>{true});
  EXPECT_FALSE(TeacherHears("RemoteError", 300ms));
}

TEST_F(RemoteControl, AnUnreachableRelayShowsOneRedLineAndTellsTheTeacherOnce) {
  // Points the relay at port 1, where nothing is expected to listen.
  UseRelay(1);
  Accept();
  const auto error = TeacherHears("RemoteError");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->GetIntegers("to_id"), Window->frChat->PeerID);
  EXPECT_EQ(error->GetIntegers("from_id"), Me);
  ASSERT_TRUE(WaitUntil([&] { return !RedLines(Window->frChat->moChatAll, "원격제어 서버에 접속할 수가 없습니다.").empty(); }));
  // Waits so that any repeated error line would have time to appear before counting.
  QTest::qWait(300);
  EXPECT_EQ(RedLines(Window->frChat->moChatAll, "원격제어 서버에 접속할 수가 없습니다."), std::vector<bool>{true});
  EXPECT_FALSE(TeacherHears("RemoteError", 300ms)) << "one error, told once";
  EXPECT_FALSE(TeacherHears("RemoteAccepted", 100ms));
}

TEST_F(HelpCall, AnUnreachableServerIsToldAndTheWindowCloses) {
  std::ofstream(TOption::Obj().IniFileName()) << "[Server]\nHost=127.0.0.1\nPort=1\n";
  auto window = OpenWindow();
  // The answerer is created after the window, but because it polls it still catches the box.
  TBoxAnswer box(QMessageBox::Ok);
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  EXPECT_EQ(box.Text, "서버에 접속할 수가 없습니다.");
  EXPECT_TRUE(TCore::Obj().IsFinalized());
}

// The call center refuses the student (here: its address holds all the connections it may): the
// connecting frame says why in the student's language, and its button closes the window.
struct RefusedCall : HelpCall {
  void Check(const char* ALanguage, const std::string& AExpected, const std::string& AShot) {
    quire::test::TScopedEnvironment language("LC_ALL", ALanguage);
    // Restarts the server with ConnectionsPerAddress=1, so a single other client fills the
    // loopback address.
    Server.reset();
    std::ofstream(Data / "callcenter.ini") << "[Server]\nConnectionsPerAddress=1\n";
    Server = std::make_unique<callcenter::TServerProcess>(Data.Path());
    ASSERT_NE(Server->Port(), 0);
    std::ofstream(TOption::Obj().IniFileName()) << "[Server]\nHost=127.0.0.1\nPort=" << Server->Port() << "\n";
    callcenter::TRawClient holder(Server->Port());
    // Reads the holder's first packet so its connection is counted before the window tries to
    // connect.
    ASSERT_TRUE(holder.Read());
    WriteDocuments(0);
    auto window = OpenWindow();
    ASSERT_TRUE(WaitUntil([&] {
      // The refusal button may not exist yet, so it is checked for null before its visibility.
      return TfrLoginPrepare::Exists() && TfrLoginPrepare::Obj().btRefusalClose &&
             TfrLoginPrepare::Obj().btRefusalClose->isVisible();
    }));
    TfrLoginPrepare& frame = TfrLoginPrepare::Obj();
    EXPECT_EQ(frame.lbLine1->text().toStdString(), AExpected);
    EXPECT_EQ(window->Screen(), "connecting");
    EXPECT_TRUE(window->Flow().WasRefused());
    Shot(*window, AShot);
    frame.btRefusalClose->click();
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(TCore::Obj().IsFinalized());
    EXPECT_TRUE(StoredDocuments(Store).empty()) << "nothing was uploaded for a refused call";
  }
};

TEST_F(RefusedCall, IsShownInKoreanWithAWayOut) {
  // LC_ALL picks the language of the refusal text.
  Check("ko_KR.UTF-8", "지금은 서버가 너무 바쁩니다.\n잠시 후 다시 질문하세요.", "refused-ko");
}

TEST_F(RefusedCall, IsShownInEnglishWithAWayOut) {
  Check("en_US.UTF-8", "The server is too busy right now.\nAsk again in a moment.", "refused-en");
}

}  // namespace
}  // namespace velotap
