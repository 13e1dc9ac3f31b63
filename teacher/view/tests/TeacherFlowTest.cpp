/*
 * Drives TTeacherFlow with decoded call-center messages and direct calls, then checks what it did
 * in order. Each request the flow makes and each event it raises is added as a short string to one
 * log. On clears that log, feeds one message with the teacher's own ID and returns what that
 * message caused, so the order within a step can be compared exactly. The cases cover login, the
 * paged question list, taking one question, its chat and remote help, and each way a conversation
 * ends.
 */
#include <teacher/view/TeacherFlow.h>

#include <gtest/gtest.h>

namespace teacher {
namespace {

using TLine = TTeacherFlow::TLine;
using TEnd = TTeacherFlow::TEnd;

// The teacher's own ID: taker_id 5 and to_id 5 in the messages below mean this teacher.
constexpr int32_t kOwnID = 5;

// Decodes a JSON body as the given packet type; a decoding failure counts as a failed check and
// prints its error.
wire::TTextMessage Decoded(wire::TTextPacket AType, const std::string& ABody) {
  auto decoded = wire::DecodeTextMessage(uint8_t(AType), ABody);
  EXPECT_TRUE(decoded) << decoded.Error();
  return std::move(decoded).Value();
}

// A flow whose requests and outputs go into one log.
struct TeacherFlow : ::testing::Test {
  // Log is declared before Flow, so it already exists when Requests() and the event lambdas below
  // are built and first used.
  TeacherFlow() : Flow(Requests()) {
    Flow.OnLoggedIn = [this](const wire::TLoginReply& AReply) { Log.push_back("logged in " + AReply.UserID); };
    Flow.OnLoginRefused = [this](const wire::TLoginRefusal&, bool AInUse) { Log.push_back(AInUse ? "in use" : "refused"); };
    Flow.OnQuestion = [this](const wire::TQuestion& AQuestion, bool AIsNew) {
      Log.push_back((AIsNew ? "new " : "listed ") + std::to_string(AQuestion.StudentID));
    };
    Flow.OnListCleared = [this] { Log.push_back("cleared"); };
    Flow.OnQuestionGone = [this](int32_t AID) { Log.push_back("gone " + std::to_string(AID)); };
    Flow.OnConversation = [this](const wire::TTaken& ATaken) { Log.push_back("conversation " + std::to_string(ATaken.StudentID)); };
    Flow.OnChatLine = [this](const wire::TChat& AChat) { Log.push_back("line " + AChat.Msg); };
    Flow.OnLine = [this](TLine ALine) { Log.push_back("system " + std::to_string(int(ALine))); };
    Flow.OnOpenRemote = [this](int32_t ANumber) { Log.push_back("remote " + std::to_string(ANumber)); };
    Flow.OnConversationEnded = [this](TEnd AEnd) { Log.push_back("ended " + std::to_string(int(AEnd))); };
  }
  TTeacherFlow::TRequests Requests() {
    TTeacherFlow::TRequests requests;
    requests.AskUserList = [this] { Log.push_back("ask list"); };
    requests.AskOlderQuestions = [this](int64_t ABefore) { Log.push_back("ask older " + std::to_string(ABefore)); };
    requests.TakeQuestion = [this](int32_t AID) { Log.push_back("take " + std::to_string(AID)); };
    requests.Chat = [this](int32_t AID, const std::string& AText) { Log.push_back("chat " + std::to_string(AID) + " " + AText); };
    requests.AskRemote = [this](int32_t AID) { Log.push_back("ask remote " + std::to_string(AID)); };
    requests.EndQuestion = [this](int32_t AID) { Log.push_back("end " + std::to_string(AID)); };
    requests.LogOut = [this] { Log.push_back("log out"); };
    return requests;
  }
  // What the flow logs for one message.
  std::vector<std::string> On(wire::TTextPacket AType, const std::string& ABody) {
    Log.clear();
    Flow.Message(Decoded(AType, ABody), kOwnID);
    return Log;
  }
  // taker_id 5 equals kOwnID, so the flow opens the conversation; doc_id d1 is what DocID returns
  // later.
  void TakeStudent(int32_t AStudentID) {
    On(wire::TTextPacket::ptTakenQuestion,
       R"({"student_id":)" + std::to_string(AStudentID) + R"(,"taker_id":5,"taker_user_id":"kim","doc_id":"d1"})");
  }

  std::vector<std::string> Log;
  TTeacherFlow Flow;
};

using V = std::vector<std::string>;
using enum wire::TTextPacket;

// With no question taken, chat and remote answers are ignored, and a question taken by teacher 9
// only leaves the list.
TEST_F(TeacherFlow, WhatEachMessageMeansWithNoQuestionTaken) {
  EXPECT_EQ(On(ptOkLogin, R"({"user_id":"kim","user_level":1})"), (V{"logged in kim", "ask list"}));
  // A refused login first asks to log out, then reports the refusal.
  EXPECT_EQ(On(ptErLogin, R"({"reason":"x"})"), (V{"log out", "refused"}));
  EXPECT_EQ(On(ptIDinUse, "{}"), (V{"log out", "in use"}));
  EXPECT_EQ(On(ptUserIn, R"({"student_id":3,"status":"waiting"})"), (V{"listed 3"}));
  EXPECT_EQ(On(ptUserIn, R"({"student_id":3,"status":"ended"})"), V{}) << "ended questions are not listed";
  EXPECT_EQ(On(ptNewQuestion, R"({"student_id":4})"), (V{"new 4"}));
  EXPECT_EQ(On(ptTakenQuestion, R"({"student_id":4,"taker_id":9})"), (V{"gone 4"})) << "another teacher took it";
  EXPECT_EQ(On(ptChat, R"({"from_id":4,"to_id":5,"msg":"hi"})"), V{});
  EXPECT_EQ(On(ptRemoteAccepted, R"({"from_id":4,"code":77})"), V{});
  EXPECT_EQ(On(ptUserOut, R"({"id":4})"), (V{"gone 4"}));
  EXPECT_EQ(Flow.StudentID(), 0);
}

// The list comes in pages: scrolling to its end asks for the next older one, once, and only while
// older questions remain; the first page starts the list afresh, later ones add to it.
TEST_F(TeacherFlow, TheListGrowsAPageAtATimeAsTheTeacherScrolls) {
  On(ptOkLogin, R"({"user_id":"kim"})");
  Log.clear();
  Flow.MoreQuestions();
  EXPECT_EQ(Log, V{}) << "the first page is still on its way";
  EXPECT_EQ(On(ptUserListStart, R"({"before":0})"), (V{"cleared"}));
  // The page end's before value, 951, is the one the next older request sends.
  On(ptUserListEnd, R"({"before":951,"more":1})");
  Log.clear();
  Flow.MoreQuestions();
  Flow.MoreQuestions();
  EXPECT_EQ(Log, (V{"ask older 951"})) << "one request while the page comes";
  EXPECT_EQ(On(ptUserListStart, R"({"before":951})"), V{}) << "a later page keeps what is listed";
  On(ptUserListEnd, R"({"before":901,"more":0})");
  Log.clear();
  Flow.MoreQuestions();
  EXPECT_EQ(Log, V{}) << "nothing older remains";
  // An older server sends no page members: one page, as before.
  On(ptUserListStart, "{}");
  On(ptUserListEnd, "{}");
  Log.clear();
  Flow.MoreQuestions();
  EXPECT_EQ(Log, V{});
}

TEST_F(TeacherFlow, TheQuestionTakenFromTheListToItsEnd) {
  // IDs 0 and -1 name no online student, so no take request goes out.
  Flow.Take(0);
  Flow.Take(-1);
  EXPECT_TRUE(Log.empty()) << "an offline student's question cannot be taken";
  Flow.Take(3);
  EXPECT_EQ(Log, (V{"take 3"}));
  TakeStudent(3);
  EXPECT_EQ(Log, (V{"conversation 3", "gone 3"})) << "the conversation opens while the list still names the student";
  EXPECT_EQ(Flow.StudentID(), 3);
  Log.clear();
  Flow.Take(8);
  EXPECT_TRUE(Log.empty()) << "one question at a time";

  EXPECT_EQ(On(ptChat, R"({"from_id":3,"to_id":5,"msg":"a"})"), (V{"line a"}));
  EXPECT_EQ(On(ptChat, R"({"from_id":5,"to_id":3,"msg":"b"})"), (V{"line b"})) << "our own line comes back";
  EXPECT_EQ(On(ptChat, R"({"from_id":6,"to_id":5,"msg":"c"})"), V{}) << "another student's line";
  Log.clear();
  Flow.SendChat("");
  Flow.SendChat("hello");
  Flow.AskRemote();
  EXPECT_EQ(Log, (V{"chat 3 hello", "ask remote 3", "system 0"}));
  EXPECT_EQ(On(ptRemoteCanceled, R"({"from_id":3})"), (V{"system 2"}));
  EXPECT_EQ(On(ptRemoteError, R"({"from_id":6})"), V{}) << "from another student";
  EXPECT_EQ(On(ptRemoteAccepted, R"({"from_id":3,"to_id":5,"code":123456789})"), (V{"system 1", "remote 123456789"}));
  Log.clear();
  Flow.EndQuestion();
  // Ending the question from this side sends the end request first, then reports end kind 2.
  EXPECT_EQ(Log, (V{"end 3", "ended 2"}));
  EXPECT_EQ(Flow.StudentID(), 0);
  EXPECT_EQ(Flow.DocID(), "d1") << "the documents stay at hand after the end";
}

TEST_F(TeacherFlow, TheStudentEndsOrLeavesOrTheConnectionIsLost) {
  TakeStudent(3);
  EXPECT_EQ(On(ptEndQuestion, R"({"from_id":6})"), V{});
  // Only the conversation's own student can end it. The end kinds here are 0 when the student ends
  // it, 1 when the student goes offline and 3 when the connection is lost.
  EXPECT_EQ(On(ptEndQuestion, R"({"from_id":3})"), (V{"ended 0"}));
  TakeStudent(4);
  EXPECT_EQ(On(ptUserOut, R"({"id":4})"), (V{"gone 4", "ended 1"}));
  Log.clear();
  bool lost = false;
  // Set here, after construction, unlike the other events, so lost records only this call.
  Flow.OnConnectionLost = [&] { lost = true; };
  Flow.ConnectionLost();
  EXPECT_EQ(Log, (V{"ended 3"}));
  EXPECT_TRUE(lost);
}

}  // namespace
}  // namespace teacher
