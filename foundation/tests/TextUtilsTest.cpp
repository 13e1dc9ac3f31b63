/*
 * Checks the text helpers against small examples: cutting at delimiters, splitting lines,
 * converting spaces to tabs, changing case, copying between text and raw memory, random text, the
 * time tuple and UTF-8/UTF-16 conversion. Most checks are rows of result and expected text, and
 * each row's description is printed when it fails.
 */
#include "foundation/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>

using namespace foundation;

TEST(TextUtils, DelimiterHelpers) {
  // The results are computed when the array is built, so one table covers all the helpers.
  struct {
    const char* description;
    std::string result;
    std::string expected;
  } cases[] = {
      {"TextBefore without the delimiter is empty", TextBefore("abc", ":"), ""},
      {"TextBefore keeps the input's case", TextBefore("Key=VALUE", "=", true), "Key"},
      {"TextBefore ignoring case", TextBefore("abcXYZdef", "xyz", true), "abc"},
      {"CutAtFirst without the delimiter is the whole text", CutAtFirst("abc", ":"), "abc"},
      {"CutAtFirst is case-sensitive", CutAtFirst("aXbx", "x"), "aXb"},
      {"DeleteThroughFirst removes only through the first", DeleteThroughFirst("a/b/c", "/"), "b/c"},
      {"DeleteThroughFirst without the delimiter", DeleteThroughFirst("abc", "/"), "abc"},
      {"DeleteThroughFirst ignoring case keeps the case", DeleteThroughFirst("aBcDeF", "cd", true), "eF"},
      {"KeepThroughLast keeps the final dot", KeepThroughLast("/opt/app/OrvexCode.bin", "."), "/opt/app/OrvexCode."},
      {"KeepThroughLast without the delimiter", KeepThroughLast("abc", "."), "abc"},
      {"DeleteFromLast drops only the last extension", DeleteFromLast("lesson.tar.gz", "."), "lesson.tar"},
      {"DeleteFromLast without the delimiter", DeleteFromLast("abc", "."), "abc"},
      {"TextBetween", TextBetween("<a>inner</a>", "<a>", "</a>"), "inner"},
      {"TextBetween ignoring case lower-cases the result", TextBetween("xxSTARTMiddleENDyy", "start", "end", true), "middle"},
      {"TextBetween without the end marker", TextBetween("<a>inner", "<a>", "</a>"), ""},
      {"TextBetween without the start marker", TextBetween("inner</a>", "<a>", "</a>"), ""},
      {"DelimitedItem", DelimitedItem("a,b,c", ',', 1), "b"},
      {"DelimitedItem at the item count", DelimitedItem("a,b,c", ',', 3), ""},
      {"DelimitedItem of an empty text", DelimitedItem("", ',', 0), ""},
      {"DelimitedItem does not split at blanks", DelimitedItem("a b,c", ',', 0), "a b"},
      {"DelimitedItem reads a quoted field", DelimitedItem("x,\"y,z\",w", ',', 1), "y,z"},
      {"SpacesToTabs eight spaces", SpacesToTabs("        x"), "\t\tx"},
      {"SpacesToTabs six spaces", SpacesToTabs("      x"), "\t  x"},
      {"SpacesToTabs three spaces stay", SpacesToTabs("   x"), "   x"},
      {"SpacesToTabs inner spaces stay", SpacesToTabs("a    b"), "a    b"},
      {"LowerCase of Korean and capitals", LowerCase("ÄBC 한글"), "äbc 한글"},
  };
  // A failure prints the row's description beside the two values.
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.description;
}

TEST(TextUtils, SplitLinesAtEveryKindOfLineEnd) {
  // CR LF, a lone CR and a lone LF each end a line; "\n\n" yields an empty line, and a final line
  // end adds no empty item.
  EXPECT_EQ(SplitLines("a\r\nb\rc\n\nd\r\n"), (std::vector<std::string_view>{"a", "b", "c", "", "d"}));
  // LF followed by CR counts as two line ends, not one pair, so an empty line follows "a".
  EXPECT_EQ(SplitLines("a\n\r"), (std::vector<std::string_view>{"a", ""})) << "LF then CR are two line ends";
  EXPECT_TRUE(SplitLines("").empty());
}

TEST(TextUtils, EnsureLastChar) {
  std::string folder = "/opt/app/";
  EnsureLastChar(folder, '/');
  EXPECT_EQ(folder, "/opt/app/");
  std::string empty;
  EnsureLastChar(empty, '/');
  EXPECT_EQ(empty, "/");
}

TEST(TextUtils, DataAndTextRoundTrip) {
  void* data = nullptr;
  int size = -1;
  // Empty text yields a null pointer and size 0, overwriting the -1 set above.
  TextToData("", data, size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);
  TextToData("한글 text", data, size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(DataToText(data, size), "한글 text");
  // The buffer from TextToData is released with std::free.
  std::free(data);
  // A null pointer reads as empty text even when the size given is 5.
  EXPECT_EQ(DataToText(nullptr, 5), "");
}

TEST(TextUtils, RandomTextUsesTheOddAlphabet) {
  EXPECT_EQ(RandomText(0), "");
  // 20000 characters make the letter counts large enough for the ratio check below.
  const std::string text = RandomText(20000);
  EXPECT_EQ(text.size(), 20000u);
  EXPECT_EQ(text.find('k'), std::string::npos);
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
  const auto zs = std::count(text.begin(), text.end(), 'z');
  const auto as = std::count(text.begin(), text.end(), 'a');
  // With 'z' twice in the alphabet, about twice as many z as a are expected; 1.5 times leaves room
  // for chance.
  EXPECT_GT(zs, as * 3 / 2) << "z stands twice in the alphabet";
}

TEST(TextUtils, NowAsTimeTupleFormat) {
  // The tuple reads (year, month, day, 0, hour, minute, second, 0), with fixed zeros in the fourth
  // and last places.
  EXPECT_TRUE(std::regex_match(NowAsTimeTuple(), std::regex(R"(\(\d{4}, \d\d, \d\d, 0, \d\d, \d\d, \d\d, 0\))")))
      << NowAsTimeTuple();
}

TEST(TextUtils, Utf8Conversions) {
  // Each invalid byte, the lone \xFF and the unfinished \xC3, becomes its own U+FFFD, which is EF
  // BF BD in UTF-8.
  EXPECT_EQ(SanitizeUtf8("ok \xFF\xC3 한"), "ok \xEF\xBF\xBD\xEF\xBF\xBD 한");
  // Length counts code points, not bytes: a, 한 and 😀 make 3.
  EXPECT_EQ(Utf8Length("a한😀"), 3u);
  // The emoji takes a surrogate pair, so "a😀" is 3 UTF-16 units.
  EXPECT_EQ(Utf8ToUtf16("a😀").size(), 3u);
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("한글 😀")), "한글 😀");
}
