/*
 * Checks that TTerminalFilter hides the program's own plumbing (the _codes_ assignments, their
 * exec and the ### System marks) and passes everything else. Output goes in through Take piece by
 * piece. Text that may still turn out to be plumbing, such as a prompt, is held back until later
 * pieces or Flush decide what it is.
 */
#include "orvexcode/terminal/TerminalFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// The board's output in the pieces it arrives in, and what the terminal shows of it once the
// filter has been flushed at the end.
TEST(TerminalFilterTest, TheProgramsOwnInputAndMarksAreNotShown) {
  // Pieces are the chunks as the board sends them, which may be split inside a word or between CR
  // and LF; Shown is the whole text expected after the final Flush.
  struct TCase {
    const char* Description;
    std::vector<std::string> Pieces;
    std::string Shown;
  } cases[] = {
      {"viewing a file: the collected code, its execution and the marks go; the file stays",
       {">>> _codes_ = ''\r\n>>> _codes_ = _codes_ + 'print(\"### System.Start.View: main.py\")\\n'\r\n",
        ">>> exec(_codes_)\r\n### System.Start.View: main.py\r\nprint('hi')\r\n### System.End.View\r\n>>> "},
       "print('hi')\r\n>>> "},
      {"the same, cut inside the plumbing", {">>> _co", "des_ = ''\r", "\n>>> ex", "ec(_codes_)\r\nok\r\n"}, "ok\r\n"},
      {"a student's own lines stay, a variable like ours too",
       {">>> codes = 1\r\n>>> print('### hello')\r\n### hello\r\n"},
       ">>> codes = 1\r\n>>> print('### hello')\r\n### hello\r\n"},
      {"empty prompts do not pile up", {">>> \r\n>>> \r\n>>> \r\nhello\r\n>>> \r\n"}, ">>> \r\nhello\r\n>>> \r\n"},
      {"Korean output passes whole", {"안녕", "하세요\r\n"}, "안녕하세요\r\n"},
      {"a waiting prompt shows once flushed", {"done\r\n>>> "}, "done\r\n>>> "},
  };
  // Each case gets a fresh filter, so nothing held back in one case leaks into the next.
  for (const TCase& c : cases) {
    TTerminalFilter filter;
    std::string shown;
    for (const std::string& piece : c.Pieces) shown += filter.Take(piece);
    shown += filter.Flush();
    EXPECT_EQ(shown, c.Shown) << c.Description;
    EXPECT_FALSE(filter.Holding()) << c.Description;
  }
}

TEST(TerminalFilterTest, OnlyWhatMayStillBePlumbingWaits) {
  TTerminalFilter filter;
  EXPECT_EQ(filter.Take("counting 1"), "counting 1") << "plain output shows at once";
  EXPECT_FALSE(filter.Holding());
  // The line end passes at once but the prompt after it is held; the next piece, a student's own
  // line, releases the prompt together with that line.
  EXPECT_EQ(filter.Take("\r\n>>> "), "\r\n");
  EXPECT_TRUE(filter.Holding()) << "a prompt may be the start of the program's own input";
  EXPECT_EQ(filter.Take("print(1)\r\n"), ">>> print(1)\r\n");
  EXPECT_FALSE(filter.Holding());
}

}  // namespace
}  // namespace shell
