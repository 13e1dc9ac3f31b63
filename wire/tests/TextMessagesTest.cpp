/*
 * Checks DecodeTextMessage, which takes a packet type byte and a JSON text payload and returns a
 * result that tests true on success, carries Error() text otherwise, and holds the type, the body
 * text as received and a typed struct read back through As<T>(). The packet type alone picks the
 * struct. The last test covers TTextBody, the builder that writes such bodies.
 */
#include <wire/TextBody.h>
#include <wire/TextMessages.h>

#include <gtest/gtest.h>

namespace wire {
namespace {

TEST(TextMessages, DecodesEachBodyIntoTheStructOfItsType) {
  auto chat = DecodeTextMessage(uint8_t(TTextPacket::ptChat),
                                R"({"from_id":7,"to_id":3,"user_id":"kim","time":"10:05","msg":"안녕","color":255,"user_level":0})");
  ASSERT_TRUE(chat) << chat.Error();
  EXPECT_EQ(chat.Value().Type, TTextPacket::ptChat);
  const TChat& line = chat.Value().As<TChat>();
  EXPECT_EQ(line.FromID, 7);
  EXPECT_EQ(line.ToID, 3);
  EXPECT_EQ(line.UserID, "kim");
  EXPECT_EQ(line.Time, "10:05");
  EXPECT_EQ(line.Msg, "안녕");
  EXPECT_EQ(line.Color, 255);

  // ptUserIn decodes into TQuestion, so the type number, not the packet's name, decides the
  // struct. 8589934593 is 2^33 + 1, which only fits if QuestionID is 64-bit.
  auto question = DecodeTextMessage(uint8_t(TTextPacket::ptUserIn),
                                    R"({"question_id":8589934593,"student_id":0,"user_id":"lee","doc_id":"q1","status":"taken","taker_user_id":"park"})");
  ASSERT_TRUE(question) << question.Error();
  const TQuestion& row = question.Value().As<TQuestion>();
  EXPECT_EQ(row.QuestionID, 8589934593LL) << "question numbers are 64-bit";
  EXPECT_EQ(row.StudentID, 0);
  EXPECT_EQ(row.Status, "taken");
  EXPECT_EQ(row.TakerUserID, "park");

  auto accepted = DecodeTextMessage(uint8_t(TTextPacket::ptRemoteAccepted), R"({"from_id":1,"to_id":2,"code":123456789})");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted.Value().As<TPeerRequest>().Code, 123456789);
  // The literal is compared unchanged, so Json.Text() must keep the payload byte for byte, not a
  // re-serialised copy.
  EXPECT_EQ(accepted.Value().Json.Text(), R"({"from_id":1,"to_id":2,"code":123456789})")
      << "the body stays at hand as it came, for whoever forwards it";
}

TEST(TextMessages, WhatDecodesAndWhatDoesNot) {
  struct TCase {
    const char* Description;
    uint8_t Type;
    std::string Text;
    bool Decodes;
  };
  // Each row gives a type, a payload and whether decoding must succeed. 4294967296 is 2^32, one
  // past the largest 32-bit unsigned value. kLastTextPacket + 1 is the first type number past the
  // protocol's range.
  const std::vector<TCase> cases = {
      {"an empty payload is an empty body", uint8_t(TTextPacket::ptAskUserList), "", true},
      {"missing members read as empty and 0", uint8_t(TTextPacket::ptTakenQuestion), "{}", true},
      {"a number given as text of digits is a number", uint8_t(TTextPacket::ptUserOut), R"({"id":"12"})", true},
      {"members nobody reads are left alone", uint8_t(TTextPacket::ptChat), R"({"to_id":1,"to":"a,b","status":"x"})", true},
      {"a body that is no JSON object", uint8_t(TTextPacket::ptChat), "[1,2]", false},
      {"a body that is no JSON at all", uint8_t(TTextPacket::ptOkLogin), "hello", false},
      {"a number member holding words", uint8_t(TTextPacket::ptTakeQuestion), R"({"student_id":"seven"})", false},
      {"a number too large for its 32 bits", uint8_t(TTextPacket::ptConnectionID), R"({"id":4294967296})", false},
      {"type 0 names no packet", 0, "{}", false},
      {"a type above the protocol's last", uint8_t(kLastTextPacket + 1), "{}", false},
  };
  for (const auto& c : cases) {
    auto decoded = DecodeTextMessage(c.Type, c.Text);
    // Together with the next check, this requires that success and an empty Error() always go
    // together, in both directions.
    EXPECT_EQ(bool(decoded), c.Decodes) << c.Description << ": " << decoded.Error();
    EXPECT_EQ(decoded.Error().empty(), c.Decodes) << c.Description;
  }
  // Only the ending is fixed: the error may carry a prefix before kNoJsonObject.
  EXPECT_TRUE(DecodeTextMessage(uint8_t(TTextPacket::ptChat), "[1]").Error().ends_with(kNoJsonObject))
      << "the server tells a foreign peer by this error";
  // "{}" decodes with every member at its default: 0 for numbers and "" for strings.
  auto empty = DecodeTextMessage(uint8_t(TTextPacket::ptTakenQuestion), "{}");
  EXPECT_EQ(empty.Value().As<TTaken>().TakerID, 0);
  EXPECT_EQ(empty.Value().As<TTaken>().DocID, "");
}

TEST(TextMessages, EveryTypeCarriesTheStructItsReadersAskFor) {
  // The readers switch on the type and ask for one struct; asking for another would throw.
  const std::vector<std::pair<TTextPacket, TTextBodyValue>> rows = {
      {TTextPacket::ptConnectionID, TConnectionID{}}, {TTextPacket::ptLoginTeacher, TLogin{}},
      {TTextPacket::ptOkLogin, TLoginReply{}},        {TTextPacket::ptIDinUse, TLoginRefusal{}},
      {TTextPacket::ptNewQuestion, TQuestion{}},      {TTextPacket::ptAskChatHistory, TDocument{}},
      {TTextPacket::ptIDhasTaken, TStudent{}},        {TTextPacket::ptTakenQuestion, TTaken{}},
      {TTextPacket::ptEndQuestion, TPeerRequest{}},   {TTextPacket::ptEMailInquiry, TEMailInquiry{}},
      {TTextPacket::ptUserOut, TUserOut{}},           {TTextPacket::ptNotice, TNotice{}},
      {TTextPacket::ptUserLevel, TUserLevel{}},       {TTextPacket::ptUserListEnd, TListPage{}},
      {TTextPacket::ptAskUserList, TListPage{}},      {TTextPacket::ptLogout, TNoBody{}},
  };
  // Every row decodes the same "{}" body. Comparing variant indexes checks only which struct was
  // chosen, not its values. ptUserListEnd and ptAskUserList share TListPage.
  for (const auto& [type, body] : rows) {
    auto decoded = DecodeTextMessage(uint8_t(type), "{}");
    ASSERT_TRUE(decoded) << TextPacketName(uint8_t(type));
    EXPECT_EQ(decoded.Value().Body.index(), body.index()) << TextPacketName(uint8_t(type));
  }
}

TEST(TextMessages, AListPageRequestWithoutMembersAsksForTheFirstPage) {
  // An empty payload, not just "{}", must yield a TListPage whose Before and Count are both 0.
  auto old = DecodeTextMessage(uint8_t(TTextPacket::ptAskUserList), "");
  ASSERT_TRUE(old);
  EXPECT_EQ(old.Value().As<TListPage>().Before, 0);
  EXPECT_EQ(old.Value().As<TListPage>().Count, 0);
  // The spaces after the colons must be accepted. 5000000000 is above 2^32, so Before must hold
  // more than 32 bits.
  auto end = DecodeTextMessage(uint8_t(TTextPacket::ptUserListEnd), R"({"before": 5000000000, "more": 1})");
  ASSERT_TRUE(end);
  EXPECT_EQ(end.Value().As<TListPage>().Before, 5000000000) << "question ids are 64-bit";
  EXPECT_EQ(end.Value().As<TListPage>().More, 1);
}

TEST(TextBody, WritesMembersInOrderAsTheServerReadsThem) {
  // Members come out in call order, joined by ", " with ": " after each key. The quote inside the
  // string value is escaped with a backslash, and a body with no members is "{}".
  EXPECT_EQ(TTextBody().Text(), "{}");
  EXPECT_EQ(TTextBody().Str("user_id", "a\"b").Int("tag", -5).Text(), R"({"user_id": "a\"b", "tag": -5})");
}

}  // namespace
}  // namespace wire
