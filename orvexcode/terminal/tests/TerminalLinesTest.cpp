/*
 * Checks the two helpers that keep the terminal view to its last 1024 lines: LinesOverLimit counts
 * the editor's surplus lines, and KeptFrom finds where in new output the kept part starts.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvexcode/terminal/TerminalLines.h"

using shell::KeptFrom;
using shell::LinesOverLimit;

namespace {

// EditorLines counts the editor's lines, which include the empty one after a final line break.
struct TCase {
  const char* Description;
  std::size_t EditorLines;
  bool EndsWithLineBreak;
  std::size_t Excess;
};

// For example, 2001 editor lines ending in a break hold 2000 text lines, which is 976 over 1024.
TEST(TerminalLinesTest, TheViewKeepsItsLast1024Lines) {
  const TCase cases[] = {
      {"2000 printed lines leave the last 1024", 2001, true, 976},
      {"1024 printed lines all stay", 1025, true, 0},
      {"1024 lines and a prompt after them", 1025, false, 1},
      {"1025 lines, the last without a line break", 1025, false, 1},
      {"an empty view", 1, false, 0},
      {"no lines at all", 0, true, 0},
  };
  for (const TCase& row : cases) {
    EXPECT_EQ(LinesOverLimit(row.EditorLines, row.EndsWithLineBreak), row.Excess) << row.Description;
  }
}

TEST(TerminalLinesTest, OutputOfMoreLinesThanTheViewKeepsIsCutAtALineStart) {
  struct TKeptCase {
    const char* Description;
    std::string Text;
    std::size_t Limit;
    std::size_t From;
  };
  // Limit is the number of lines to keep, and From is the offset of the first kept line, for
  // example 3 for "b" in "a\r\nb\r\nc\r\n".
  const TKeptCase cases[] = {
      {"as many lines as the view keeps: all of it", "a\r\nb\r\n", 2, 0},
      {"one line more: the first goes", "a\r\nb\r\nc\r\n", 2, 3},
      {"a last line without its end counts", "a\r\nb\r\nc", 2, 3},
      {"lone CR and LF end lines too", "a\rb\nc\r\nd\r\n", 2, 4},
      {"no line end at all", "abc", 1, 0},
      {"nothing", "", 1, 0},
  };
  for (const auto& row : cases) EXPECT_EQ(KeptFrom(row.Text, row.Limit), row.From) << row.Description;
}

}  // namespace
