#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

#include <TempFolder.h>
#include <callcenter/CallStore.h>
#include <quire/Quire.h>

#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

#include "ScopedEnvironment.h"
#include "TestStore.h"

#include "Peers.h"
#include "TestPeer.h"

namespace callcenter {

using wire::TEventLog;
using wire::TTestPeer;
using wire::WireHeader;
using wire::WirePacket;
namespace {

using foundation::TJsonData;

const std::string kTeacherPassword = "비밀 \"pw\"";

struct CallCenter : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(AddTeacher(Data.Path(), "kim", kTeacherPassword)); }
  void WriteSettings(const std::string& AText) { std::ofstream(Data / "callcenter.ini") << "[Server]\n" << AText; }
  void StartServer() {
    Server = std::make_unique<TServerProcess>(Data.Path());
    ASSERT_NE(Server->Port(), 0);
  }
  std::unique_ptr<TTeacher> LoggedInTeacher() {
    auto teacher = std::make_unique<TTeacher>(Server->Port(), "kim", kTeacherPassword);
    auto ok = teacher->Take("OkLogin");
    EXPECT_TRUE(ok);
    return teacher;
  }
  foundation::TTempFolder Data;
  std::unique_ptr<TServerProcess> Server;
};

TEST_F(CallCenter, StudentFlowWithTheTeacherConsole) {
  StartServer();
  auto teacher = LoggedInTeacher();
  TStudent student;
  ASSERT_TRUE(student.Connect(Server->Port()));
  const int32_t me = student.Client.ConnectionID();
  ASSERT_GT(me, 0);
  auto ok = student.Login("학생1");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->GetValues("user_id"), "학생1");
  EXPECT_EQ(ok->GetIntegers("teacher_count"), 1);
  EXPECT_EQ(student.Client.UserID(), "학생1");

  student.Client.sp_AskQuestion("doc-0001");
  auto question = teacher->Take("NewQuestion");
  ASSERT_TRUE(question);
  EXPECT_EQ(question->GetIntegers("student_id"), me);
  EXPECT_EQ(question->GetValues("doc_id"), "doc-0001");
  EXPECT_EQ(question->GetValues("user_id"), "학생1");

  teacher->Command("take " + std::to_string(me));
  auto taken = student.Take("TakenQuestion");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->GetIntegers("student_id"), me);
  EXPECT_EQ(taken->GetValues("taker_user_id"), "kim");
  EXPECT_EQ(taken->GetValues("doc_id"), "doc-0001");
  const int32_t teacherID = taken->GetIntegers("taker_id");
  ASSERT_GT(teacherID, 0);

  // Chat both ways; each side also gets its own line back, as the student's window shows only that.
  const std::string fromTeacher = "따옴표 \"quoted\" and back\\slash";
  teacher->Command("chat " + std::to_string(me) + " " + fromTeacher);
  auto line = student.Take("Chat");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->GetValues("msg"), fromTeacher);
  EXPECT_EQ(line->GetValues("user_id"), "kim");
  EXPECT_EQ(line->GetIntegers("user_level"), 0) << "a teacher's line goes to the student's visible log";
  EXPECT_NE(line->GetValues("time"), "@time");

  const std::string fromStudent = "고맙습니다 \\ \"네\"\n두 줄";
  student.Client.sp_Chat(teacherID, fromStudent, velotap::TTextClient::kWindowTextColor);
  auto echoed = teacher->Take("Chat");  // the teacher's own line comes back first
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->GetValues("msg"), fromTeacher);
  auto heard = teacher->Take("Chat");
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->GetValues("msg"), fromStudent);
  EXPECT_EQ(heard->GetValues("user_id"), "학생1");
  EXPECT_EQ(heard->GetIntegers("color"), velotap::TTextClient::kWindowTextColor);
  auto own = student.Take("Chat");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->GetValues("msg"), fromStudent);

  // The remote-control handshake is relayed with the sender's number.
  teacher->Command("remote " + std::to_string(me));
  auto ask = student.Take("AskRemote");
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->GetIntegers("from_id"), teacherID);
  EXPECT_EQ(ask->GetIntegers("to_id"), me);
  student.Client.sp_RemoteAccepted(teacherID, 4711);
  auto accepted = teacher->Take("RemoteAccepted");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->GetIntegers("from_id"), me);
  EXPECT_EQ(accepted->GetIntegers("code"), 4711);

  teacher->Command("end " + std::to_string(me));
  auto end = student.Take("EndQuestion");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->GetIntegers("to_id"), me);
  teacher->Command("list");
  ASSERT_TRUE(teacher->Take("UserListStart"));
  auto listEnd = teacher->Process().WaitForLine("UserListEnd");
  ASSERT_TRUE(listEnd);
  const auto& lines = teacher->Process().Lines();
  EXPECT_EQ(std::count_if(lines.end() - 2, lines.end(), [](const std::string& l) { return l.rfind("UserIn", 0) == 0; }), 0)
      << "the ended question is no longer open";

  // The student leaving is told to the teacher.
  TStudent second;
  ASSERT_TRUE(second.Connect(Server->Port()));
  ASSERT_TRUE(second.Login("학생2"));
  second.Client.sp_AskQuestion("doc-0002");
  ASSERT_TRUE(teacher->Take("NewQuestion"));
  const int32_t secondID = second.Client.ConnectionID();
  teacher->Command("take " + std::to_string(secondID));
  ASSERT_TRUE(second.Take("TakenQuestion"));
  second.Client.Disconnect();
  auto out = teacher->Take("UserOut");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetIntegers("id"), secondID);
}

TEST_F(CallCenter, NoTeacherOnlineTakesTheEMailPath) {
  StartServer();
  TStudent student;
  ASSERT_TRUE(student.Connect(Server->Port()));
  auto ok = student.Login("학생");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->GetIntegers("teacher_count"), 0);
  student.Client.sp_AskQuestion("doc-mail");
  student.Client.sp_EMailInquiry("offline", "doc-mail");
  // A teacher who logs in later finds the question waiting.
  auto teacher = LoggedInTeacher();
  auto question = teacher->Take("NewQuestion");
  ASSERT_TRUE(question);
  EXPECT_EQ(question->GetValues("doc_id"), "doc-mail");
  TCallStore store(Data / "callcenter.db");
  EXPECT_EQ(store.EMailInquiryCount(), 1);
}

TEST_F(CallCenter, RestartInTheMiddleOfAConversationKeepsQuestionsAndChat) {
  StartServer();
  {
    auto teacher = LoggedInTeacher();
    TStudent student;
    ASSERT_TRUE(student.Connect(Server->Port()));
    ASSERT_TRUE(student.Login("학생"));
    student.Client.sp_AskQuestion("doc-restart");
    ASSERT_TRUE(teacher->Take("NewQuestion"));
    teacher->Command("take " + std::to_string(student.Client.ConnectionID()));
    auto taken = student.Take("TakenQuestion");
    ASSERT_TRUE(taken);
    student.Client.sp_Chat(taken->GetIntegers("taker_id"), "before the crash", 0);
    ASSERT_TRUE(teacher->Take("Chat"));
    // The server dies without any chance to tidy up.
    Server->Process().Kill(SIGKILL);
    Server->Process().Wait();
  }
  StartServer();
  auto teacher = LoggedInTeacher();
  teacher->Command("list");
  auto item = teacher->Take("UserIn");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetValues("doc_id"), "doc-restart");
  EXPECT_EQ(item->GetValues("status"), "taken");
  EXPECT_EQ(item->GetValues("taker_user_id"), "kim");
  EXPECT_EQ(item->GetIntegers("student_id"), 0) << "the student is not connected any more";
  teacher->Command("history doc-restart");
  auto line = teacher->Take("Chat");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->GetValues("msg"), "before the crash");
  EXPECT_EQ(line->GetValues("user_id"), "학생");
}

// Ended by SIGTERM in the middle of a burst of chat lines (a service stopped, the machine shut
// down), the server ends normally and every line it passed on to the teacher is on disk.
TEST_F(CallCenter, ASigtermDuringAChatBurstKeepsEveryLinePassedOn) {
  StartServer();
  std::set<std::string> passedOn;
  {
    auto teacher = LoggedInTeacher();
    TStudent student;
    ASSERT_TRUE(student.Connect(Server->Port()));
    ASSERT_TRUE(student.Login("학생"));
    student.Client.sp_AskQuestion("doc-burst");
    ASSERT_TRUE(teacher->Take("NewQuestion"));
    teacher->Command("take " + std::to_string(student.Client.ConnectionID()));
    auto taken = student.Take("TakenQuestion");
    ASSERT_TRUE(taken);
    for (int i = 0; i < 400; ++i) student.Client.sp_Chat(taken->GetIntegers("taker_id"), "line " + std::to_string(i), 0);
    for (int i = 0; i < 20; ++i) {
      if (auto line = teacher->Take("Chat")) passedOn.insert(line->GetValues("msg"));
    }
    ASSERT_EQ(passedOn.size(), 20u);
    Server->Process().Kill(SIGTERM);
    EXPECT_EQ(Server->Process().Wait(5s), 0) << "a normal end";
    while (auto line = teacher->Take("Chat", 1s)) passedOn.insert(line->GetValues("msg"));
  }
  StartServer();
  auto teacher = LoggedInTeacher();
  teacher->Command("history doc-burst");
  std::set<std::string> stored;
  while (auto line = teacher->Take("Chat", 2s)) stored.insert(line->GetValues("msg"));
  for (const auto& line : passedOn) EXPECT_TRUE(stored.count(line)) << line << " was passed on but is not on disk";
}

TEST_F(CallCenter, AStudentReachesOnlyItsOwnTeacher) {
  StartServer();
  auto teacher = LoggedInTeacher();
  TStudent a, b;
  ASSERT_TRUE(a.Connect(Server->Port()));
  ASSERT_TRUE(b.Connect(Server->Port()));
  ASSERT_TRUE(a.Login("a"));
  ASSERT_TRUE(b.Login("b"));
  a.Client.sp_AskQuestion("doc-a");
  ASSERT_TRUE(teacher->Take("NewQuestion"));
  b.Client.sp_AskQuestion("doc-b");
  ASSERT_TRUE(teacher->Take("NewQuestion"));
  const int32_t aID = a.Client.ConnectionID(), bID = b.Client.ConnectionID();

  // b tries to take a's question and to list the questions: refused roles.
  b.Client.sp_TakeQuestion(aID);
  b.Client.sp_AskUserList();
  teacher->Command("take " + std::to_string(aID));
  auto taken = a.Take("TakenQuestion");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->GetValues("taker_user_id"), "kim") << "b did not take it";
  const int32_t teacherID = taken->GetIntegers("taker_id");

  // b, whose question nobody took, addresses a and the teacher; a addresses b.
  b.Client.sp_Chat(aID, "to another student", 0);
  b.Client.sp_Chat(teacherID, "to a teacher that is not mine", 0);
  b.Client.sp_EndQuestion(aID);
  b.Client.sp_RemoteAccepted(aID, 1);
  b.Client.sp_AskRemote(aID);
  a.Client.sp_Chat(bID, "to b", 0);
  // The teacher may not address b either, whose question it did not take.
  teacher->Command("chat " + std::to_string(bID) + " not yours");
  teacher->Command("remote " + std::to_string(bID));
  // A line that does arrive marks the point by which everything above has been handled.
  teacher->Command("chat " + std::to_string(aID) + " marker");
  auto marker = a.Take("Chat");
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->GetValues("msg"), "marker");
  a.Client.sp_Chat(teacherID, "marker back", 0);
  ASSERT_TRUE(a.Take("Chat"));
  auto first = teacher->Take("Chat");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetValues("msg"), "marker") << "the teacher heard nothing from b";
  std::this_thread::sleep_for(200ms);
  for (const char* code : {"Chat", "EndQuestion", "RemoteAccepted", "AskRemote", "UserListStart", "TakenQuestion"}) {
    EXPECT_FALSE(a.Has(code)) << code << " reached a";
    EXPECT_FALSE(b.Has(code)) << code << " reached b";
  }
}

TEST_F(CallCenter, BadInputEndsOrIsIgnoredWithoutHarm) {
  StartServer();
  struct TCase {
    const char* Description;
    std::string Bytes;
    bool Closes;
  };
  const std::vector<TCase> cases = {
      {"garbage bytes", "\xff\xfe garbage \x01\x02", true},
      {"JSON that is no object", WirePacket(1, "[\"user_id\", \"x\"]"), true},
      {"text that is no JSON", WirePacket(29, "hello"), true},
      {"a size below the header", WireHeader(2, 1) + "xx", true},
      {"a packet above the limit", WireHeader(wire::kMaxPacketSize + 1, 1) + std::string(wire::kMaxPacketSize - 2, 'x'),
       true},
      {"type 0", WirePacket(0, "{}"), false},
      {"an unknown type", WirePacket(99, "{\"a\": 1}"), false},
      {"a request before login", WirePacket(5, "{\"student_id\": 1}"), false},
      {"a question without its members", WirePacket(3, "{}"), false},
  };
  for (const auto& c : cases) {
    TRawClient raw(Server->Port());
    auto id = raw.Read();
    ASSERT_TRUE(id) << c.Description;
    ASSERT_EQ(id->first, 14) << c.Description;
    raw.Write(c.Bytes);
    if (c.Closes) {
      EXPECT_TRUE(raw.WaitClosed()) << c.Description;
      continue;
    }
    // Still served: a login without user_id is refused, a proper one accepted.
    raw.Write(WirePacket(1, "{\"user_pw\": \"\"}"));
    auto refused = raw.Read();
    ASSERT_TRUE(refused) << c.Description;
    EXPECT_EQ(refused->first, 20) << c.Description;
    raw.Write(WirePacket(1, "{\"user_id\": \"s\", \"user_pw\": \"\", \"tag\": 0}"));
    auto ok = raw.Read();
    ASSERT_TRUE(ok) << c.Description;
    EXPECT_EQ(ok->first, 19) << c.Description;
  }
  // After all of it the server still serves a whole login.
  TStudent student;
  ASSERT_TRUE(student.Connect(Server->Port()));
  EXPECT_TRUE(student.Login("after"));
}

TEST_F(CallCenter, LoginsAreCheckedAndRateLimitedPerAddress) {
  WriteSettings("LoginsPerMinute=4\n");
  StartServer();
  TTeacher wrong(Server->Port(), "kim", "wrong");
  auto refused = wrong.Take("ErLogin");
  ASSERT_TRUE(refused);
  TTeacher unknown(Server->Port(), "lee", kTeacherPassword);
  ASSERT_TRUE(unknown.Take("ErLogin"));
  auto teacher = LoggedInTeacher();
  TStudent student;
  ASSERT_TRUE(student.Connect(Server->Port()));
  ASSERT_TRUE(student.Login("s"));
  // The fifth login from this address within the minute is refused, even with the right password.
  TTeacher fifth(Server->Port(), "kim", kTeacherPassword);
  auto limited = fifth.Take("ErLogin");
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->GetValues("reason"), "too many logins");
}

TEST_F(CallCenter, SendsKeepAlivesAndDropsSilentConnections) {
  WriteSettings("KeepAliveMs=100\nIdleTimeoutMs=700\n");
  StartServer();
  TRawClient raw(Server->Port());
  ASSERT_TRUE(raw.Read());
  int keepAlives = 0;
  const auto start = std::chrono::steady_clock::now();
  while (auto packet = raw.Read(2s, true)) {
    if (packet->first == 255) ++keepAlives;
  }
  const auto lived = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(raw.WaitClosed(0ms)) << "a silent connection is closed";
  EXPECT_GE(keepAlives, 4);
  EXPECT_GE(lived, 600ms);
  EXPECT_LT(lived, 2s);
  // A client that sends keep-alives stays.
  TStudent student;
  student.Client.Socket().SetIdleTiming(100, 5000);
  ASSERT_TRUE(student.Connect(Server->Port()));
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(student.Client.Connected());
  EXPECT_TRUE(student.Login("still here"));
}

}  // namespace
}  // namespace callcenter

namespace callcenter {
namespace {

TEST_F(CallCenter, TheTeacherFetchesTheQuestionsDocumentsFromTheStore) {
  quire::test::TTestStore store;
  ASSERT_NE(store.Port(), 0) << "run quire/teststore/setup.sh";
  // The student's side has put its documents into the store, next to another question's.
  const std::string id = std::string(64, 'a').replace(0, 4, "f3c9");
  const std::map<std::string, std::string> documents = {
      {id + ".question", "질문: \"왜\" 안 돼요?\\n"},
      {id + ".editor", "print('hi')\r\n"},
      {id + ".jpg", quire::test::BinaryContent(200000, 7)},
  };
  QuireHandle student = createQuireAt(nullptr, store.Endpoint().c_str(), quire::test::kAccessKeyID,
                                      quire::test::kSecretKey, quire::test::kRegion);
  auto put = [&](const std::string& AName, const std::string& AContent) {
    quire::test::WriteFile(Data / "upload", AContent);
    return uploadQuire(student, quire::test::kBucket, AName.c_str(), (Data / "upload").c_str(), nullptr);
  };
  for (const auto& [name, content] : documents) ASSERT_EQ(put(name, content), 0) << name;
  ASSERT_EQ(put("b0b" + id.substr(3) + ".question", "another question"), 0);
  releaseQuire(student);

  // The teacher's store file, readable by its owner only.
  ASSERT_TRUE(store.WriteStoreFile(Data / "config"));
  quire::test::TScopedEnvironment config("XDG_CONFIG_HOME", Data / "config");

  StartServer();
  auto teacher = LoggedInTeacher();
  std::filesystem::create_directories(Data / "fetched");
  teacher->Command("fetch " + id + " " + (Data / "fetched"));
  auto done = teacher->Process().WaitForLine("fetch-done", 30s);
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, "fetch-done 3");
  for (const auto& [name, content] : documents)
    EXPECT_EQ(quire::test::ReadFile(Data / ("fetched/" + name)), content) << name;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Data / "fetched"), std::filesystem::directory_iterator()), 3)
      << "only this question's documents";
}

}  // namespace
}  // namespace callcenter
