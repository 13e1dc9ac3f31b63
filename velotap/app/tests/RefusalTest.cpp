/*
 * Checks RefusalText's message and button for each refusal packet type, in Korean and in English.
 */
#include <velotap/app/Refusal.h>

#include <gtest/gtest.h>

namespace velotap {
namespace {

using enum wire::TTextPacket;

TEST(Refusal, EachRefusalHasItsOwnWordsInBothLanguages) {
  struct TCase {
    const char* Description;
    wire::TTextPacket Type;
    const char* Reason;
    const char* Korean;
    const char* English;
  };
  // Only for ptErLogin does the reason change the words: the busy reason has its own message, and
  // any other or empty reason gets the general one.
  const TCase cases[] = {
      {"the server is busy", ptErLogin, "too many connections from this address", "지금은 서버가 너무 바쁩니다.",
       "The server is too busy right now."},
      {"any other refusal", ptErLogin, "no user_id", "서버가 접속을 거절했습니다.", "The server refused the connection."},
      {"no reason at all", ptErLogin, "", "서버가 접속을 거절했습니다.", "The server refused the connection."},
      {"the name is in use", ptIDinUse, "", "같은 이름으로 이미 접속 중입니다.", "This name is already connected."},
      {"the question was handled", ptIDhasTaken, "", "이 질문은 이미 처리되었습니다.", "This question has already been handled."},
  };
  for (const auto& c : cases) {
    const auto korean = RefusalText(c.Type, c.Reason, true);
    const auto english = RefusalText(c.Type, c.Reason, false);
    // starts_with allows more text after the fixed message.
    EXPECT_TRUE(korean.Message.starts_with(c.Korean)) << c.Description << ": " << korean.Message;
    EXPECT_TRUE(english.Message.starts_with(c.English)) << c.Description << ": " << english.Message;
    // The button reads the same for every refusal, only the language changes it.
    EXPECT_EQ(korean.Button, "닫기") << c.Description;
    EXPECT_EQ(english.Button, "Close") << c.Description;
  }
}

}  // namespace
}  // namespace velotap
