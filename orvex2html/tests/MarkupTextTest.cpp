/*
 * Tests the text helpers: finding from the front or back and replacing without regard to letter
 * case, replacing with it, replacing once, dropping leading characters, trimming, and cutting
 * before the last separator.
 */
#include "orvex2html/MarkupText.h"

#include <gtest/gtest.h>

using namespace orvex2html;

namespace {

TEST(MarkupText, CaseInsensitiveSearchAndReplace) {
  EXPECT_EQ(FindI("xx@TiTlE@", "@title@"), 2u);
  // A match that starts inside an earlier partial match is still found: "AbAb" fails at the fourth
  // letter, and "AbAc" matches at 2.
  EXPECT_EQ(FindI("AbAbAc", "abac"), 2u);
  EXPECT_EQ(FindI("aaaaA", "ab"), std::string_view::npos);
  EXPECT_EQ(FindI("a", "ab"), std::string_view::npos);
  EXPECT_EQ(RFindI("[Video_Button a [VIDEO_BUTTON b", "[video_button"), 16u);
  // Inserted text is not searched again, so a value holding the placeholder cannot loop.
  EXPECT_EQ(ReplaceTextI("@ID@-@id@", "@id@", "<@id@>"), "<@id@>-<@id@>");
  EXPECT_EQ(ReplaceTextI("none", "@id@", "x"), "none");
  EXPECT_EQ(ReplaceText("@Id@ @id@", "@id@", "x"), "@Id@ x");
  EXPECT_EQ(ReplaceFirst("a*b*", "*", "•"), "a•b*");
}

TEST(MarkupText, LinesAndCharacters) {
  EXPECT_EQ(DropChars("ab", 4), "");
  // The count is in characters, not bytes: the space and one Korean syllable go.
  EXPECT_EQ(DropChars(" 가나다라", 2), "나다라");
  EXPECT_EQ(DropChars("\x80\x80xyz", 2), "xyz");
  EXPECT_EQ(TrimView(" \t x y \x01"), "x y");
  EXPECT_EQ(BeforeLast("a]b]", "]"), "a]b");
  EXPECT_EQ(BeforeLast("ab", "]"), "ab");
}

}  // namespace
