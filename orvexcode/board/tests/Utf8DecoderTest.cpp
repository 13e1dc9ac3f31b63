/*
 * Tests board::TUtf8Decoder, fed in chunks: it passes whole characters through, holds back a
 * trailing unfinished one until later bytes complete it, and turns malformed bytes into U+FFFD
 * replacement characters (EF BF BD).
 */
#include "orvexcode/board/Utf8Decoder.h"

#include <gtest/gtest.h>

using board::TUtf8Decoder;

namespace {

TEST(Utf8Decoder, ACharacterSplitOverChunksArrivesWhole) {
  const std::string korean = "안녕";  // two characters of three bytes each
  // Every cut from 0 to 6 is tried; at cuts 0 and 6 one Feed gets an empty string, and at cuts 1,
  // 2, 4 and 5 a character is split.
  for (size_t cut = 0; cut <= korean.size(); ++cut) {
    TUtf8Decoder decoder;
    std::string text = decoder.Feed(korean.substr(0, cut));
    text += decoder.Feed(korean.substr(cut));
    EXPECT_EQ(text, korean) << "cut after byte " << cut;
    EXPECT_EQ(decoder.PendingSize(), 0u);
  }
}

TEST(Utf8Decoder, HoldsBackOnlyAnUnfinishedCharacter) {
  TUtf8Decoder decoder;
  // F0 starts a four-byte character, so its two bytes here stay pending.
  EXPECT_EQ(decoder.Feed("ab\xF0\x9F"), "ab");
  EXPECT_EQ(decoder.PendingSize(), 2u);
  EXPECT_EQ(decoder.Feed("\x98\x80!"), "\xF0\x9F\x98\x80!");
}

struct TInvalidCase {
  const char* Description;
  std::string Bytes;
  std::string Expected;
};

const TInvalidCase kInvalidCases[] = {
    {"a stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
    {"a lead byte followed by plain text", "\xEC" "ab", "\xEF\xBF\xBD" "ab"},
    {"bytes that can never start a character", "\xC0\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
};

class Utf8DecoderInvalidTest : public ::testing::TestWithParam<TInvalidCase> {};

TEST_P(Utf8DecoderInvalidTest, BecomesReplacementCharacters) {
  TUtf8Decoder decoder;
  EXPECT_EQ(decoder.Feed(GetParam().Bytes), GetParam().Expected) << GetParam().Description;
}

INSTANTIATE_TEST_SUITE_P(Invalid, Utf8DecoderInvalidTest, ::testing::ValuesIn(kInvalidCases));

TEST(Utf8Decoder, AnUnfinishedCharacterFollowedByAnotherLeadIsReplaced) {
  TUtf8Decoder decoder;
  EXPECT_EQ(decoder.Feed("\xEC\x95"), "");
  // The new EC arrives while EC 95 is still unfinished, so the two held bytes become two
  // replacement characters before the new character decodes whole.
  EXPECT_EQ(decoder.Feed("\xEC\x95\x88"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEC\x95\x88");
}

}  // namespace
