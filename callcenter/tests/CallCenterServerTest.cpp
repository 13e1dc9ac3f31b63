/*
 * Runs the call-center server as a child process on a temporary data folder and talks to it as
 * students, teachers and raw clients. Students use a wire client, teachers a console process
 * driven by text commands, and raw clients send hand-built packets. The tests cover relaying, role
 * checks, input handling, login and connection limits, persistence across a kill or a SIGTERM,
 * command-line administration, file modes, logging, listen addresses, paging and retention.
 * Several tests use a reply that does arrive as proof that earlier requests on the same server
 * have been handled.
 */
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
#include <sqlite3.h>
#include <sstream>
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

// The password mixes non-ASCII text with double quotes, so every teacher login exercises encoding
// and quoting on its way to the server.
const std::string kTeacherPassword = "비밀 \"pw\"";

struct CallCenter : ::testing::Test {
  // Every test starts with teacher kim stored in the data folder. A failed add stops the test
  // before any server is started.
  void SetUp() override { ASSERT_TRUE(AddTeacher(Data.Path(), "kim", kTeacherPassword)); }
  // The stream truncates callcenter.ini, so a second call replaces the first. Tests that change
  // limits call it before StartServer, while the file is not yet in use.
  void WriteSettings(const std::string& AText) { std::ofstream(Data / "callcenter.ini") << "[Server]\n" << AText; }
  // A port of zero is taken as a server that failed to start.
  void StartServer() {
    Server = std::make_unique<TServerProcess>(Data.Path());
    ASSERT_NE(Server->Port(), 0);
  }
  // The check is an EXPECT rather than an ASSERT, so a refused login is reported while the teacher
  // object is still returned to the caller.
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
  // The connection ID is the number the teacher console uses in its take, chat, remote and end
  // commands, and the one NewQuestion reports as student_id.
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

  // TakenQuestion carries taker_id, the teacher's own connection ID. The student needs it to
  // address chat and the remote answer further down.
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
  // The time field must be filled in, not left as the literal placeholder.
  EXPECT_NE(line->GetValues("time"), "@time");

  // The student's line adds a newline, so a line break must survive the trip to the teacher's
  // console.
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
  // The code sent with the acceptance must reach the teacher unchanged, with from_id set to the
  // student.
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
  // With no open question, the last two console lines are the list's start and its end, so neither
  // may be a UserIn entry.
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
  // The second student leaves while its question is taken. The teacher then gets UserOut carrying
  // that student's connection ID.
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
  // With no teacher logged in, teacher_count is zero, and the student files the question for an
  // answer by e-mail.
  EXPECT_EQ(ok->GetIntegers("teacher_count"), 0);
  student.Client.sp_AskQuestion("doc-mail");
  student.Client.sp_EMailInquiry("offline", "doc-mail");
  // A teacher who logs in later finds the question waiting.
  auto teacher = LoggedInTeacher();
  auto question = teacher->Take("NewQuestion");
  ASSERT_TRUE(question);
  EXPECT_EQ(question->GetValues("doc_id"), "doc-mail");
  // Opens the database the server writes, to count stored e-mail inquiries directly rather than
  // through the protocol.
  TCallStore store(Data / "callcenter.db");
  EXPECT_EQ(store.EMailInquiryCount(), 1);
  // Its student gone, the question waits until the teacher has answered it by e-mail.
  student.Client.Disconnect();
  ASSERT_TRUE(teacher->Take("UserOut"));
  teacher->Command("list");
  // The question outlives its student, so the list still shows it.
  auto waiting = teacher->Take("UserIn");
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->GetValues("doc_id"), "doc-mail");
  // Marks the question answered by its document ID, which ends it and removes its stored inquiry.
  teacher->Command("answered doc-mail");
  teacher->Command("list");
  ASSERT_TRUE(teacher->Take("UserListStart"));
  // The next console line after the list start must be its end, meaning the list is empty.
  auto line = teacher->Process().ReadLine();
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->starts_with("UserListEnd")) << "the answered question has ended: " << *line;
  EXPECT_EQ(store.EMailInquiryCount(), 0);
}

// After a crash no student of the previous run is connected: its question is ended at start-up,
// but its chat stays; a question filed for an answer by e-mail stays open for a teacher.
TEST_F(CallCenter, ARestartEndsTheQuestionsOfGoneStudentsButKeepsTheirChatAndTheEMailOnes) {
  StartServer();
  {
    auto teacher = LoggedInTeacher();
    TStudent student, mailer;
    ASSERT_TRUE(student.Connect(Server->Port()));
    ASSERT_TRUE(student.Login("학생"));
    student.Client.sp_AskQuestion("doc-restart");
    ASSERT_TRUE(teacher->Take("NewQuestion"));
    teacher->Command("take " + std::to_string(student.Client.ConnectionID()));
    auto taken = student.Take("TakenQuestion");
    ASSERT_TRUE(taken);
    student.Client.sp_Chat(taken->GetIntegers("taker_id"), "before the crash", 0);
    ASSERT_TRUE(teacher->Take("Chat"));
    ASSERT_TRUE(mailer.Connect(Server->Port()));
    ASSERT_TRUE(mailer.Login("메일"));
    mailer.Client.sp_AskQuestion("doc-mail");
    mailer.Client.sp_EMailInquiry("offline", "doc-mail");
    ASSERT_TRUE(teacher->Take("NewQuestion"));
    TCallStore store(Data / "callcenter.db");
    // The server process writes the inquiry on its own schedule, so the test polls up to 100 times
    // 50 ms, about five seconds, before asserting.
    for (int i = 0; i < 100 && store.EMailInquiryCount() == 0; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(store.EMailInquiryCount(), 1);
    // The server dies without any chance to tidy up.
    Server->Process().Kill(SIGKILL);
    // The killed process is waited for before the block ends and the same data folder is served
    // again.
    Server->Process().Wait();
  }
  // The new process reuses the data folder, so the questions and chat stored by the killed one are
  // all it knows.
  StartServer();
  auto teacher = LoggedInTeacher();
  teacher->Command("list");
  auto item = teacher->Take("UserIn");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetValues("doc_id"), "doc-mail");
  EXPECT_EQ(item->GetValues("status"), "waiting");
  // The waiting e-mail question reports student_id zero.
  EXPECT_EQ(item->GetIntegers("student_id"), 0) << "the student is not connected any more";
  auto end = teacher->Take("UserListEnd");
  ASSERT_TRUE(end);
  EXPECT_FALSE(teacher->Process().Lines().empty());
  // Every line the console has printed is scanned, not only the list, so the ended question cannot
  // appear anywhere in it.
  for (const auto& line : teacher->Process().Lines())
    if (line.starts_with("UserIn "))
      EXPECT_NE(TJsonData(line.substr(7)).GetValues("doc_id"), "doc-restart") << "the gone student's question is not listed";
  // The ended question's chat is still stored, so a history request by its document ID replays the
  // line sent before the kill.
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
    // 400 lines are sent but only 20 are taken before SIGTERM, so most are still on their way when
    // the signal arrives.
    for (int i = 0; i < 400; ++i) student.Client.sp_Chat(taken->GetIntegers("taker_id"), "line " + std::to_string(i), 0);
    for (int i = 0; i < 20; ++i) {
      if (auto line = teacher->Take("Chat")) passedOn.insert(line->GetValues("msg"));
    }
    ASSERT_EQ(passedOn.size(), 20u);
    Server->Process().Kill(SIGTERM);
    // Wait must return exit status 0 within five seconds.
    EXPECT_EQ(Server->Process().Wait(5s), 0) << "a normal end";
    while (auto line = teacher->Take("Chat", 1s)) passedOn.insert(line->GetValues("msg"));
    // Both are told why the connection ends before it does.
    auto notice = student.Take("Notice");
    ASSERT_TRUE(notice) << "the student is told that the server restarts";
    EXPECT_EQ(notice->GetValues("code"), "restart");
    EXPECT_FALSE(notice->GetValues("msg").empty());
    // Lines holds all console output, so the teacher's notice may sit among the chat lines read
    // above.
    const auto& lines = teacher->Process().Lines();
    const auto teacherNotice = std::find_if(lines.begin(), lines.end(), [](const std::string& ALine) {
      return ALine.starts_with("Notice ") && TJsonData(ALine.substr(7)).GetValues("code") == "restart";
    });
    EXPECT_NE(teacherNotice, lines.end()) << "the teacher is told as well";
  }
  // The restarted server reads the same database, and the history of doc-burst shows what reached
  // the disk.
  StartServer();
  auto teacher = LoggedInTeacher();
  teacher->Command("history doc-burst");
  std::set<std::string> stored;
  while (auto line = teacher->Take("Chat", 2s)) stored.insert(line->GetValues("msg"));
  // The check runs one way: every line the teacher received must be stored, and stored lines the
  // teacher never saw are allowed.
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
  // a's own line and its echo make a second point of order, from the student's side.
  a.Client.sp_Chat(teacherID, "marker back", 0);
  ASSERT_TRUE(a.Take("Chat"));
  // The teacher's own marker comes back first, as in the first test. Anything from b would have
  // arrived before it.
  auto first = teacher->Take("Chat");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetValues("msg"), "marker") << "the teacher heard nothing from b";
  // The pause gives any wrongly relayed packet time to arrive before the checks that none of these
  // codes reached a or b.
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
  // Cases marked Closes expect the server to drop the connection. The others must leave it serving
  // the same connection.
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
    // Each new connection first receives a packet of type 14 before the client sends anything.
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

// A school's students log in from behind one address all at once; only teacher logins are
// counted, per address and per account.
TEST_F(CallCenter, TeacherLoginsAreLimitedPerAddressAndAccountButStudentsAreNot) {
  // Four teacher logins a minute per address and two per account.
  WriteSettings("LoginsPerMinute=4\nAccountLoginsPerMinute=2\n");
  StartServer();
  std::vector<std::unique_ptr<TStudent>> students;
  for (int i = 0; i < 12; ++i) {
    students.push_back(std::make_unique<TStudent>());
    ASSERT_TRUE(students.back()->Connect(Server->Port()));
    EXPECT_TRUE(students.back()->Login("s" + std::to_string(i))) << "student " << i;
  }
  // Teacher attempts from this address, in order: kim right (1st, account 1), kim wrong (2nd,
  // account 2), kim right (3rd, account 3 over 2), lee (4th), park (5th over 4). The twelve
  // student logins count toward neither limit.
  auto teacher = LoggedInTeacher();
  TTeacher wrong(Server->Port(), "kim", "wrong");
  ASSERT_TRUE(wrong.Take("ErLogin"));
  // The third attempt on the account within the minute is refused, even with the right password.
  TTeacher third(Server->Port(), "kim", kTeacherPassword);
  auto limited = third.Take("ErLogin");
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->GetValues("reason"), "too many logins");
  // Other accounts have their own count, but the address has used up its four.
  TTeacher unknown(Server->Port(), "lee", kTeacherPassword);
  auto refused = unknown.Take("ErLogin");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->GetValues("reason"), "wrong name or password");
  TTeacher fifth(Server->Port(), "park", kTeacherPassword);
  auto overAddress = fifth.Take("ErLogin");
  ASSERT_TRUE(overAddress);
  EXPECT_EQ(overAddress->GetValues("reason"), "too many logins");
  // The address has used up its teacher attempts, yet a student login still succeeds.
  TStudent late;
  ASSERT_TRUE(late.Connect(Server->Port()));
  EXPECT_TRUE(late.Login("late")) << "students still log in";
}

TEST_F(CallCenter, ConnectionsPerAddressAreCappedAndFreedWhenTheyClose) {
  WriteSettings("ConnectionsPerAddress=3\n");
  StartServer();
  std::vector<std::unique_ptr<TRawClient>> clients;
  for (int i = 0; i < 3; ++i) {
    // Each client is held in the vector, so its connection stays open until popped.
    clients.push_back(std::make_unique<TRawClient>(Server->Port()));
    auto id = clients.back()->Read();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->first, 14);
  }
  // A fourth connection from the same address gets a refusal packet and is closed.
  TRawClient over(Server->Port());
  auto refusal = over.Read();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->first, 20) << "ErLogin, which velotap shows";
  EXPECT_NE(refusal->second.find("too many connections"), std::string::npos) << refusal->second;
  EXPECT_TRUE(over.WaitClosed());
  // Destroying the last client closes its connection, and the pause lets the server notice before
  // the next connect.
  clients.pop_back();
  std::this_thread::sleep_for(300ms);
  TRawClient again(Server->Port());
  auto id = again.Read();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->first, 14) << "a closed connection frees its place";
}

TEST_F(CallCenter, RequestsThatAddRowsAreLimitedPerConnection) {
  WriteSettings("RowRequestsPerMinute=3\n");
  StartServer();
  TStudent student;
  ASSERT_TRUE(student.Connect(Server->Port()));
  ASSERT_TRUE(student.Login("s"));
  student.Client.sp_AskQuestion("doc-rows");
  // The question and ten inquiries make eleven row-adding requests against a limit of three. The
  // question and the first two inquiries are kept, so two inquiries are stored.
  for (int i = 0; i < 10; ++i) student.Client.sp_EMailInquiry("offline", "doc-rows-" + std::to_string(i));
  // A teacher's login answers after everything above has been handled.
  auto teacher = LoggedInTeacher();
  ASSERT_TRUE(teacher->Take("NewQuestion"));
  TCallStore store(Data / "callcenter.db");
  EXPECT_EQ(store.EMailInquiryCount(), 2) << "the question and two inquiries; the rest dropped";
}

// Without the dummy hash an unknown name is answered at once, a known one only after Argon2id.
TEST_F(CallCenter, AnUnknownNameTakesAsLongAsAWrongPassword) {
  StartServer();
  // Measures from connecting to the refusal, so the whole login path is timed.
  auto timed = [&](const std::string& AUser) {
    const auto start = std::chrono::steady_clock::now();
    TTeacher teacher(Server->Port(), AUser, "not the password");
    EXPECT_TRUE(teacher.Take("ErLogin"));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // A first login starts the programs' caches; it is not measured. Two tries per account stay
  // below the back-off.
  timed("warm-up");
  // Taking the smaller of two tries damps scheduling noise. Each unknown name is tried once, kim
  // twice. The unknown name must take more than half as long as a wrong password on a known one.
  const double known = std::min(timed("kim"), timed("kim"));
  const double unknown = std::min(timed("nobody-1"), timed("nobody-2"));
  EXPECT_GT(unknown, known * 0.5) << "known " << known << " s, unknown " << unknown << " s";
}

TEST_F(CallCenter, RepeatedFailuresMakeTheAccountWaitLongerEachTime) {
  // XDG_STATE_HOME moves the server's log into the data folder, where the test reads it at the
  // end.
  quire::test::TScopedEnvironment state("XDG_STATE_HOME", Data / "state");
  StartServer();
  // Three wrong passwords: the first two are free and the third locks kim for a second, as in the
  // back-off test.
  for (int i = 0; i < 3; ++i) {
    TTeacher wrong(Server->Port(), "kim", "wrong");
    auto refused = wrong.Take("ErLogin");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetValues("reason"), "wrong name or password");
  }
  // The third failure locked the account for a second: even the right password waits.
  TTeacher locked(Server->Port(), "kim", kTeacherPassword);
  auto backedOff = locked.Take("ErLogin");
  ASSERT_TRUE(backedOff);
  EXPECT_TRUE(backedOff->GetValues("reason").starts_with("too many failed logins")) << backedOff->GetValues("reason");
  // 1.2 seconds outlasts the one-second lock, so the right password then succeeds.
  std::this_thread::sleep_for(1200ms);
  auto teacher = LoggedInTeacher();
  // The log is read only after the server has ended normally.
  Server->Process().Kill(SIGTERM);
  ASSERT_EQ(Server->Process().Wait(5s), 0);
  const std::string log = quire::test::ReadFile(Data / "state/orvexit/callcenter.log");
  EXPECT_NE(log.find("[audit] teacher login failed, wrong name or password: \"kim\""), std::string::npos) << log;
  EXPECT_NE(log.find("the account backs off for 1s"), std::string::npos) << log;
  EXPECT_NE(log.find("[audit] teacher login backed off"), std::string::npos) << log;
  EXPECT_NE(log.find("[audit] teacher login ok: \"kim\""), std::string::npos) << log;
}

TEST_F(CallCenter, SendsKeepAlivesAndDropsSilentConnections) {
  // The server sends a keep-alive every 100 ms and drops a connection that has been silent for 700
  // ms.
  WriteSettings("KeepAliveMs=100\nIdleTimeoutMs=700\n");
  StartServer();
  TRawClient raw(Server->Port());
  ASSERT_TRUE(raw.Read());
  int keepAlives = 0;
  const auto start = std::chrono::steady_clock::now();
  // The raw client never sends. The loop ends when Read returns nothing, at the close or after two
  // seconds without a packet. Packets of type 255 are counted as keep-alives.
  while (auto packet = raw.Read(2s, true)) {
    if (packet->first == 255) ++keepAlives;
  }
  const auto lived = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(raw.WaitClosed(0ms)) << "a silent connection is closed";
  // About 700 ms at one keep-alive per 100 ms leaves room for at least four. The lifetime must lie
  // between 600 ms and two seconds.
  EXPECT_GE(keepAlives, 4);
  EXPECT_GE(lived, 600ms);
  EXPECT_LT(lived, 2s);
  // A client that sends keep-alives stays.
  TStudent student;
  // The idle timing is set before connecting, so the client sends its own keep-alives. It outlives
  // the 700 ms timeout twice over in the 1.5-second pause.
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
  // A port of zero means no local test store is running.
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
  // The decoy keeps the ID from its fourth character on but has a different start, so the fetch
  // must match the full ID.
  ASSERT_EQ(put("b0b" + id.substr(3) + ".question", "another question"), 0);
  releaseQuire(student);

  // The teacher's store file, readable by its owner only.
  ASSERT_TRUE(store.WriteStoreFile(Data / "config"));
  // The server finds the store file under XDG_CONFIG_HOME.
  quire::test::TScopedEnvironment config("XDG_CONFIG_HOME", Data / "config");

  StartServer();
  auto teacher = LoggedInTeacher();
  std::filesystem::create_directories(Data / "fetched");
  // The console fetches into the given folder and reports "fetch-done" with the number of files.
  // The test waits up to 30 seconds for it.
  teacher->Command("fetch " + id + " " + (Data / "fetched"));
  auto done = teacher->Process().WaitForLine("fetch-done", 30s);
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, "fetch-done 3");
  for (const auto& [name, content] : documents)
    EXPECT_EQ(quire::test::ReadFile(Data / ("fetched/" + name)), content) << name;
  // Exactly three files: the decoy question was not fetched.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Data / "fetched"), std::filesystem::directory_iterator()), 3)
      << "only this question's documents";
}

}  // namespace
}  // namespace callcenter

namespace callcenter {
namespace {

// Runs a command of the program on AFolder's data, AInput on its standard input; its exit status
// and output.
std::pair<int, std::vector<std::string>> Command(const std::string& AFolder, std::vector<std::string> AArguments,
                                                 const std::string& AInput = {}) {
  // The program runs with --data pointing at the fixture's folder, followed by the command's own
  // arguments.
  std::vector<std::string> arguments{CALLCENTER_PROGRAM_PATH_FOR_TESTS, "--data", AFolder};
  arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
  TChildProcess process(arguments);
  // Nothing is written for empty input, so the empty-password case gets only end of input from
  // CloseInput.
  if (!AInput.empty()) process.WriteLine(AInput);
  process.CloseInput();
  std::vector<std::string> lines;
  while (auto line = process.ReadLine(5s)) lines.push_back(*line);
  return {process.Wait(30s), lines};
}

TEST_F(CallCenter, TeachersAreListedRemovedAndGivenNewPasswordsFromTheCommandLine) {
  ASSERT_TRUE(AddTeacher(Data.Path(), "lee", "lee's"));
  // list-teachers prints one name per line and exits with 0.
  EXPECT_EQ(Command(Data.Path(), {"list-teachers"}), (std::pair<int, std::vector<std::string>>{0, {"kim", "lee"}}));
  struct TCase {
    const char* Description;
    std::vector<std::string> Arguments;
    std::string Input;
    int Status;
  };
  // Status 0 is success, 1 a teacher that does not exist, and 2 a refused or incomplete command.
  const TCase cases[] = {
      {"a new password for kim", {"passwd", "kim"}, "새 비밀번호", 0},
      {"no password for a teacher that does not exist", {"passwd", "nobody"}, "x", 1},
      {"an empty password is refused", {"passwd", "kim"}, "", 2},
      {"lee removed", {"remove-teacher", "lee"}, "", 0},
      {"removing again fails", {"remove-teacher", "lee"}, "", 1},
      {"a command without its name", {"passwd"}, "", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Command(Data.Path(), c.Arguments, c.Input).first, c.Status) << c.Description;
  EXPECT_EQ(Command(Data.Path(), {"list-teachers"}).second, std::vector<std::string>{"kim"});
  StartServer();
  // The server starts after the commands and so sees the new password and the removal.
  TTeacher old(Server->Port(), "kim", kTeacherPassword);
  ASSERT_TRUE(old.Take("ErLogin")) << "the old password no longer works";
  TTeacher renewed(Server->Port(), "kim", "새 비밀번호");
  EXPECT_TRUE(renewed.Take("OkLogin"));
  TTeacher removed(Server->Port(), "lee", "lee's");
  EXPECT_TRUE(removed.Take("ErLogin"));
}

// The database holds password hashes and every chat; the log names teachers and addresses.
TEST_F(CallCenter, FilesAreTheServersAloneAndLogLinesAreTimedAndThrottled) {
  quire::test::TScopedEnvironment state("XDG_STATE_HOME", Data / "state");
  // The database files are removed so that the server creates each of them itself, under its own
  // mask.
  std::filesystem::remove(Data / "callcenter.db");
  std::filesystem::remove(Data / "callcenter.db-wal");
  std::filesystem::remove(Data / "callcenter.db-shm");
  // The server's umask is its own, whatever it was started with.
  const mode_t before = ::umask(0);
  StartServer();
  ::umask(before);
  {
    TStudent student;
    ASSERT_TRUE(student.Connect(Server->Port()));
    ASSERT_TRUE(student.Login("s"));
    student.Client.sp_AskQuestion("doc-files");
    // A peer that sends a thousand packets of no type: a line a second at most.
    TRawClient raw(Server->Port());
    ASSERT_TRUE(raw.Read());
    std::string garbage;
    // A thousand packets of type 99 in one write, each of which the server logs as ignored.
    for (int i = 0; i < 1000; ++i) garbage += WirePacket(99, "{}");
    raw.Write(garbage);
    // The reply to this login arrives only after the thousand packets before it have been handled.
    raw.Write(WirePacket(1, "{\"user_id\": \"s\", \"user_pw\": \"\", \"tag\": 0}"));
    ASSERT_TRUE(raw.Read()) << "the server got through the packets";
  }
  std::this_thread::sleep_for(300ms);
  Server->Process().Kill(SIGTERM);
  ASSERT_EQ(Server->Process().Wait(5s), 0);
  for (const char* name : {"callcenter.db", "callcenter.db-wal", "callcenter.db-shm", "state/orvexit/callcenter.log"}) {
    struct stat info {};
    if (::stat((Data / name).c_str(), &info) != 0) {
      // SQLite removes the WAL and SHM files when the last connection closes cleanly.
      EXPECT_NE(std::string(name).find("-"), std::string::npos) << name << " is missing";
      continue;
    }
    // Only the owner may read and write each file.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
  const std::string log = quire::test::ReadFile(Data / "state/orvexit/callcenter.log");
  std::istringstream lines(log);
  int count = 0, ignored = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // 2026-03-01T08:15:02.123Z
    ASSERT_GE(line.size(), 25u) << line;
    // The dash after the year, the T, the dot before the milliseconds, the Z and the following
    // space sit at fixed positions, so every line needs at least 25 characters.
    EXPECT_TRUE(line[4] == '-' && line[10] == 'T' && line[19] == '.' && line[23] == 'Z' && line[24] == ' ') << line;
    if (line.find("packet type 99 ignored") != std::string::npos) ++ignored;
  }
  EXPECT_GT(count, 3);
  EXPECT_GE(ignored, 1);
  // At most three of the thousand "ignored" lines are written; the rest are held back.
  EXPECT_LE(ignored, 3) << "a thousand bad packets, a line a second";
  const auto dropped = log.find(" similar lines dropped");
  ASSERT_NE(dropped, std::string::npos) << log;
  // The count of held-back lines is the word before " similar lines dropped", found by searching
  // back for the space before it.
  const auto number = log.rfind(' ', dropped - 1);
  EXPECT_GE(std::stoi(log.substr(number + 1, dropped - number - 1)), 999) << "the lines held back are counted";
  EXPECT_NE(log.find("[audit] question"), std::string::npos) << "the student's leaving ended its question: " << log;
}

TEST_F(CallCenter, ListensOnTheNamedIPv4AndIPv6Addresses) {
  // Two --listen options, one IPv6 and one IPv4 loopback, on the same port.
  Server = std::make_unique<TServerProcess>(Data.Path(), std::vector<std::string>{"--listen", "::1", "--listen", "127.0.0.1"});
  ASSERT_NE(Server->Port(), 0);
  for (const char* address : {"::1", "127.0.0.1"}) {
    TRawClient raw(Server->Port(), address);
    auto id = raw.Read();
    ASSERT_TRUE(id) << address;
    EXPECT_EQ(id->first, 14) << address;
  }
  TServerProcess v6Only(Data.Path(), {"--listen", "::1"});
  ASSERT_NE(v6Only.Port(), 0);
  TRawClient v4(v6Only.Port(), "127.0.0.1");
  EXPECT_FALSE(v4.Read(1s)) << "only the address named";
  // "school" is no address, so the program must exit with status 1.
  TChildProcess bad({CALLCENTER_PROGRAM_PATH_FOR_TESTS, "--port", "0", "--data", Data.Path(), "--listen", "school"});
  EXPECT_EQ(bad.Wait(), 1) << "a listen address that is no address";
}

// Viewers ask for the list page by page, newest first; a request without members (older
// viewers) gets the first page.
TEST_F(CallCenter, TheQuestionListComesInPagesNewestFirst) {
  // lee is added for the raw login that plays an older viewer.
  ASSERT_TRUE(AddTeacher(Data.Path(), "lee", "lee's"));
  std::vector<int64_t> ids;
  {
    TCallStore store(Data / "callcenter.db");
    // 120 questions, each filed for an answer by e-mail so that it stays open across the start.
    // The newest is then ended, leaving 119 open.
    for (int i = 0; i < 120; ++i) {
      const std::string doc = "doc-" + std::to_string(i);
      ids.push_back(store.AddQuestion(doc, "s" + std::to_string(i)));
      // Filed for an answer by e-mail, so that they stay open across the start.
      store.AddEMailInquiry("offline", doc, "s");
    }
    store.EndQuestion(ids[119]);
  }
  StartServer();
  auto teacher = LoggedInTeacher();
  std::vector<int64_t> listed;
  auto page = [&](const std::string& ACommand) {
    teacher->Command(ACommand);
    EXPECT_TRUE(teacher->Take("UserListStart"));
    for (;;) {
      auto line = teacher->Process().ReadLine();
      if (!line) return TJsonData();
      if (line->starts_with("UserIn ")) listed.push_back(TJsonData(line->substr(7)).GetInt64s("question_id"));
      if (line->starts_with("UserListEnd ")) return TJsonData(line->substr(12));
    }
  };
  // Pages of 50: 50, then 100 in all with more set, then the last 19 with more zero.
  auto first = page("list");
  EXPECT_EQ(listed.size(), 50u);
  EXPECT_EQ(first.GetIntegers("more"), 1);
  auto second = page("list more");
  EXPECT_EQ(listed.size(), 100u);
  EXPECT_EQ(second.GetIntegers("more"), 1);
  auto last = page("list more");
  EXPECT_EQ(last.GetIntegers("more"), 0);
  // The IDs in reverse order without the newest, the ended one. This is the expected order across
  // all three pages.
  std::vector<int64_t> expected(ids.rbegin() + 1, ids.rend());
  EXPECT_EQ(listed, expected) << "every open question once, newest first, the ended one left out";
  // Asking past the last page gives an error line instead of a list.
  teacher->Command("list more");
  EXPECT_TRUE(teacher->Process().WaitForLine("error no older questions"));

  // As an older viewer asks: no body at all.
  TRawClient old(Server->Port());
  ASSERT_TRUE(old.Read());
  // A login of type 2 with lee's name and password, answered with 19.
  old.Write(WirePacket(2, "{\"user_id\": \"lee\", \"user_pw\": \"lee's\", \"tag\": 0}"));
  auto ok = old.Read(10s);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->first, 19);
  // A list request of type 23 with an empty body. Items of type 24 are counted until type 27 ends
  // the list: the first page of 50.
  old.Write(WirePacket(23, ""));
  int items = 0;
  for (auto packet = old.Read(); packet && packet->first != 27; packet = old.Read())
    if (packet->first == 24) ++items;
  EXPECT_EQ(items, 50);
}

TEST_F(CallCenter, EndedQuestionsArePurgedWithTheirChatAfterTheRetention) {
  // Ended questions are kept 30 days.
  WriteSettings("RetentionDays=30\n");
  {
    TCallStore store(Data / "callcenter.db");
    const int64_t old = store.AddQuestion("doc-old", "s");
    const int64_t recent = store.AddQuestion("doc-recent", "s");
    const int64_t open = store.AddQuestion("doc-open", "s");
    store.AddEMailInquiry("offline", "doc-open", "s");
    for (int64_t id : {old, recent, open}) {
      store.AddChat(id, {"s", "10:00", "line", 0});
      if (id != open) store.EndQuestion(id);
    }
  }
  {
    // Back-dated as if ended and asked long ago.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Data / "callcenter.db").c_str(), &db), SQLITE_OK);
    // The ended doc-old is moved 31 days back, past the retention. doc-open is made 400 days old
    // but stays unended.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE questions SET ended = datetime('now', '-31 days') WHERE doc_id = 'doc-old';"
                           "UPDATE questions SET created = datetime('now', '-400 days') WHERE doc_id = 'doc-open'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  StartServer();
  auto teacher = LoggedInTeacher();
  // Counts the Chat lines replayed for a document until ChatHistoryEnd or until the console has
  // nothing more to read.
  auto history = [&](const std::string& ADoc) {
    teacher->Command("history " + ADoc);
    int lines = 0;
    for (;;) {
      auto line = teacher->Process().ReadLine();
      if (!line || line->starts_with("ChatHistoryEnd")) return lines;
      if (line->starts_with("Chat ")) ++lines;
    }
  };
  EXPECT_EQ(history("doc-old"), 0) << "ended 31 days ago: purged";
  EXPECT_EQ(history("doc-recent"), 1) << "ended today: kept";
  // Retention runs from a question's end, so an open question is kept however old it is.
  EXPECT_EQ(history("doc-open"), 1) << "asked long ago but still open: kept";
}

}  // namespace
}  // namespace callcenter
