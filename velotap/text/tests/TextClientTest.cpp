/*
 * Drives a TTextClient against a local test peer over a real socket and checks both directions of
 * the wire: the frames each sender writes, how received packets become messages, the state kept
 * from them, and how connection failures are reported. The fixture records every client event as a
 * string in an event log, so tests wait on and compare exact JSON texts. ConnectAs performs the
 * connect, accept and ConnectionID exchange that each connected test starts from, and NextPacket
 * reads frames on the peer's side.
 */
#include <velotap/text/TextClient.h>

#include <gtest/gtest.h>

#include <set>

#include <TraceCapture.h>
#include <LocalServer.h>

#include "TestPeer.h"

namespace velotap {

using wire::TEventLog;
using wire::TTestPeer;
using wire::WireHeader;
using wire::WirePacket;
namespace {

using foundation::TJsonData;

struct TextClient : ::testing::Test {
  TextClient() {
    // Each event becomes one log entry; messages are logged as their Json text, so expectations
    // compare compact JSON with Code last.
    Client.OnSocketConnected = [this] { Log.Add("SocketConnected"); };
    Client.OnSocketDisconnected = [this] { Log.Add("SocketDisconnected"); };
    Client.OnSocketIsNotConnected = [this] { Log.Add("SocketIsNotConnected"); };
    Client.OnMessage = [this](const wire::TTextMessage& AMessage) { Log.Add(AMessage.Json.Text()); };
  }
  // The client learns its connection number only from the ConnectionID packet, type 14, so each
  // connected test sets it here before checking from_id or login tags.
  void ConnectAs(int32_t AConnectionID) {
    Client.Connect("127.0.0.1", Peer.Port());
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(Peer.Accept());
    ASSERT_TRUE(Log.WaitFor("SocketConnected"));
    Peer.Write(WirePacket(14, "{\"id\": " + std::to_string(AConnectionID) + "}"));
    // The log holds the compacted form, without the space the peer wrote after the colon.
    ASSERT_TRUE(Log.WaitFor("{\"id\":" + std::to_string(AConnectionID) + ",\"Code\":\"ConnectionID\"}"));
    ASSERT_EQ(Client.ConnectionID(), AConnectionID);
  }
  // The next packet the server receives, keep-alives skipped: type and payload.
  std::pair<int, std::string> NextPacket() {
    for (;;) {
      const std::string header = Peer.Read(3);
      if (header.size() < 3) return {-1, ""};
      // The frame read here starts with a little-endian 16-bit size that counts the 3 header
      // bytes, then a type byte; the bytes 0x10 0x00 give size 16 and so 13 payload bytes.
      const size_t size = uint8_t(header[0]) | uint8_t(header[1]) << 8;
      const std::string payload = Peer.Read(size - 3);
      // Type 255 frames are keep-alives and are skipped; a short header, as when the peer closes,
      // ends with type -1.
      if (uint8_t(header[2]) != 255) return {uint8_t(header[2]), payload};
    }
  }
  TTestPeer Peer;
  TEventLog Log;
  // Declared last so it is destroyed first, terminating its socket before the log its callbacks
  // write to goes away.
  TTextClient Client;
};

TEST_F(TextClient, SendersWriteTheirBodiesMemberByMember) {
  ConnectAs(5);
  // Logging in first fills the record that sp_Chat, sp_Notice and the other user_id senders read
  // from.
  Peer.Write(WirePacket(19, "{\"user_id\": \"학생\", \"user_level\": 0, \"teacher_count\": 2}"));
  ASSERT_TRUE(Log.WaitFor("{\"user_id\":\"학생\",\"user_level\":0,\"teacher_count\":2,\"Code\":\"OkLogin\"}"));
  struct TCase {
    const char* Description;
    std::function<void()> Call;
    int Type;
    std::string Body;
  };
  // Types are the numbers the client should write and bodies are exact texts, so member order and
  // spacing are checked as well as values; kWindowTextColor travels as the signed value -16777208.
  const std::vector<TCase> cases = {
      {"end question", [&] { Client.sp_EndQuestion(9); }, 7, "{\"from_id\": 5, \"to_id\": 9}"},
      {"end before any teacher", [&] { Client.sp_EndQuestion(0); }, 7, "{\"from_id\": 5, \"to_id\": 0}"},
      {"remote accepted", [&] { Client.sp_RemoteAccepted(9, 1234); }, 11, "{\"from_id\": 5, \"to_id\": 9, \"code\": 1234}"},
      {"remote error", [&] { Client.sp_RemoteError(9); }, 9, "{\"from_id\": 5, \"to_id\": 9}"},
      {"remote canceled", [&] { Client.sp_RemoteCanceled(9); }, 10, "{\"from_id\": 5, \"to_id\": 9}"},
      {"ask remote", [&] { Client.sp_AskRemote(9); }, 8, "{\"from_id\": 5, \"to_id\": 9}"},
      {"ask question", [&] { Client.sp_AskQuestion("d0c"); }, 3, "{\"doc_id\": \"d0c\"}"},
      {"e-mail inquiry", [&] { Client.sp_EMailInquiry("offline", "d0c"); }, 12, "{\"email\": \"offline\", \"doc_id\": \"d0c\"}"},
      {"take question", [&] { Client.sp_TakeQuestion(-3); }, 5, "{\"student_id\": -3}"},
      {"chat with the system text colour",
       [&] { Client.sp_Chat(9, "hi", TTextClient::kWindowTextColor); }, 29,
       "{\"to_id\": 9, \"user_id\": \"학생\", \"time\": \"@time\", \"msg\": \"hi\", \"color\": -16777208}"},
      {"user status goes under the chat type", [&] { Client.sp_UserStatus("away"); }, 29,
       "{\"user_id\": \"학생\", \"status\": \"away\"}"},
      {"mute", [&] { Client.sp_Mute("kim", true); }, 34, "{\"user_id\": \"kim\", \"mute\": 1}"},
      {"notice", [&] { Client.sp_Notice("n"); }, 35, "{\"user_id\": \"학생\", \"time\": \"@time\", \"msg\": \"n\"}"},
      {"user list has no payload at all", [&] { Client.sp_AskUserList(); }, 23, ""},
      {"whisper goes under the chat type", [&] { Client.sp_Whisper("a,b", "psst", 0x00FF00); }, 29,
       "{\"user_id\": \"학생\", \"to\": \"a,b\", \"time\": \"@time\", \"msg\": \"psst\", \"color\": 65280}"},
      {"call sender", [&] { Client.sp_CallSender(); }, 31, "{\"user_id\": \"학생\"}"},
      {"kick out", [&] { Client.sp_KickOut("x"); }, 32, "{\"user_id\": \"x\"}"},
      {"user level", [&] { Client.sp_UserLevel("x", 3); }, 33, "{\"user_id\": \"x\", \"user_level\": 3}"},
      {"delete e-mail inquiry", [&] { Client.sp_DeleteEMailInquiry("d0c"); }, 13, "{\"doc_id\": \"d0c\"}"},
  };
  for (const auto& c : cases) {
    // Each call is followed by reading exactly one frame, so a sender that wrote no frame, or two,
    // shifts every later case.
    c.Call();
    EXPECT_EQ(NextPacket(), std::make_pair(c.Type, c.Body)) << c.Description;
  }
  // The logins carry a fresh tag each time: checked member by member.
  for (auto [type, login] : {std::pair<int, std::function<void()>>{1, [&] { Client.sp_LoginStudent("s \"q\"", ""); }},
                             {2, [&] { Client.sp_LoginTeacher("kim", "p\\w"); }}}) {
    login();
    const auto [received, body] = NextPacket();
    EXPECT_EQ(received, type);
    // Parsed rather than compared as text because the tag changes on every login; quotes and
    // backslashes in the id and password must survive escaping.
    const TJsonData parsed(body);
    ASSERT_EQ(parsed.Count(), 3) << body;
    EXPECT_EQ(parsed.GetNames(0), "user_id");
    EXPECT_EQ(parsed.GetNames(1), "user_pw");
    EXPECT_EQ(parsed.GetNames(2), "tag");
    EXPECT_EQ(parsed.GetValues("user_id"), type == 1 ? "s \"q\"" : "kim");
    EXPECT_EQ(parsed.GetValues("user_pw"), type == 1 ? "" : "p\\w");
    // Only the low part is predictable: with connection 5, every tag leaves remainder 5.
    EXPECT_EQ(parsed.GetIntegers("tag") % wire::kLoginTagModulus, 5);
  }
}

TEST_F(TextClient, ChatTextSurvivesQuotesBackslashesAndLineBreaks) {
  ConnectAs(1);
  // The texts exercise JSON escaping: quotes, a trailing backslash, CR, LF and tab, Korean with an
  // escaped quote, and the control bytes 0x01 and 0x1f kept by the explicit length.
  const std::vector<std::string> texts = {"say \"hi\"", "C:\\path\\", "line one\nline two\r\n\ttab", "안녕하세요 \\\" 끝",
                                          std::string("nul\x01\x1f", 5)};
  for (const auto& text : texts) {
    Client.sp_Chat(2, text, 0x0000FF);
    const auto [type, body] = NextPacket();
    ASSERT_EQ(type, 29);
    const TJsonData parsed(body);
    EXPECT_EQ(parsed.GetValues("msg"), text);
    // Five members: to_id, user_id, time, msg and color.
    EXPECT_EQ(parsed.Count(), 5);
    EXPECT_EQ(parsed.GetIntegers("color"), 255);
  }
  // A text the receiver could not take is refused, and the connection stays usable.
  foundation::TTraceCapture trace;
  // Too long for one packet: Send traces and writes nothing, so the next frame the peer reads is
  // the AskQuestion.
  Client.sp_Chat(2, std::string(40000, 'x'), 0);
  Client.sp_AskQuestion("after");
  EXPECT_EQ(NextPacket(), std::make_pair(3, std::string("{\"doc_id\": \"after\"}")));
  EXPECT_EQ(trace.Matching("TTextClient.Send - Chat not sent").size(), 1u);
}

TEST_F(TextClient, ReceivedPacketsBecomeMessagesNamedAfterTheirType) {
  ConnectAs(7);
  // Packets are written back to back, and the expected log relies on the client handling them in
  // order.
  Peer.Write(WirePacket(19, "{\"user_id\": \"me\", \"user_level\": 2, \"teacher_count\": 0}"));
  Peer.Write(WirePacket(0, "{\"msg\": \"none\"}"));
  Peer.Write(WirePacket(77, "{\"msg\": \"unknown\"}"));
  Peer.Write(WirePacket(29, "{\"Code\": \"X\", \"msg\": \"m\"}"));
  Peer.Write(WirePacket(33, "{\"user_id\": \"other\", \"user_level\": 9}"));
  Peer.Write(WirePacket(35, "[1, 2]"));
  Peer.Write(WirePacket(25, "not json"));
  Peer.Write(WirePacket(33, "{\"user_id\": \"me\", \"user_level\": 5}"));
  // Waiting on the last packet's message means every earlier packet was already delivered or
  // dropped.
  ASSERT_TRUE(Log.WaitFor("{\"user_id\":\"me\",\"user_level\":5,\"Code\":\"UserLevel\"}"));
  // Types 0 and 77 are absent; the Notice with [1, 2] and the UserOut with non-JSON arrive with
  // only their Code; the Chat body's own Code X is replaced.
  const std::vector<std::string> expected = {
      "SocketConnected",
      "{\"id\":7,\"Code\":\"ConnectionID\"}",
      "{\"user_id\":\"me\",\"user_level\":2,\"teacher_count\":0,\"Code\":\"OkLogin\"}",
      "{\"msg\":\"m\",\"Code\":\"Chat\"}",
      "{\"user_id\":\"other\",\"user_level\":9,\"Code\":\"UserLevel\"}",
      "{\"Code\":\"Notice\"}",
      "{\"Code\":\"UserOut\"}",
      "{\"user_id\":\"me\",\"user_level\":5,\"Code\":\"UserLevel\"}",
  };
  EXPECT_EQ(Log.Events(), expected) << "type 0 and type 77 are not delivered";
  EXPECT_EQ(Client.UserID(), "me");
  EXPECT_EQ(Client.UserLevel(), 5) << "only the UserLevel about the logged-in user changes it";
  EXPECT_EQ(Client.LoginRecord().GetIntegers("teacher_count"), 0);
}

TEST_F(TextClient, ConnectionLossIsReportedOncePerConnect) {
  // A closed port makes the connect fail, which must give only SocketIsNotConnected; doing it
  // twice checks that each failed Connect is reported.
  Client.Connect("127.0.0.1", foundation::ClosedPort());
  ASSERT_TRUE(Log.WaitFor("SocketIsNotConnected"));
  Client.Connect("127.0.0.1", foundation::ClosedPort());
  ASSERT_TRUE(Log.WaitFor("SocketIsNotConnected", 2));
  ConnectAs(3);
  Peer.Close();
  // Closing the peer's side is the loss of a live connection.
  ASSERT_TRUE(Log.WaitFor("SocketDisconnected"));
  EXPECT_FALSE(Client.Connected());
  // Not connected, so this send is dropped silently.
  Client.sp_AskQuestion("ignored while not connected");
  // Exactly one disconnect event, and none from the two failed connects before it.
  EXPECT_EQ(Log.Count("SocketDisconnected"), 1u);
}

TEST(TextClientLoginTag, RepeatsTheConnectionNumberBelowTheModulus) {
  for (int32_t id : {0, 1, 5, wire::kLoginTagModulus - 1, wire::kLoginTagModulus, 123456789, -7}) {
    // R * M + (id rem M), the remainder taking the sign of the id.
    const int32_t high = TTextClient::LoginTag(id) - id % wire::kLoginTagModulus;
    EXPECT_EQ(high % wire::kLoginTagModulus, 0) << id;
    EXPECT_GE(high / wire::kLoginTagModulus, 0) << id;
    EXPECT_LT(high / wire::kLoginTagModulus, wire::kLoginTagModulus) << id;
  }
  std::set<int32_t> highs;
  // Twenty tags for the same id; since the generator is reseeded from the clock on each call, at
  // least two different high parts are expected.
  for (int i = 0; i < 20; ++i) highs.insert(TTextClient::LoginTag(5) / wire::kLoginTagModulus);
  EXPECT_GT(highs.size(), 1u) << "the high part changes between logins";
}

}  // namespace
}  // namespace velotap
