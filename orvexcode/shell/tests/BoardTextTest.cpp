/*
 * Tables of page text against what the board link types. RunCodeSource trims the source and turns
 * the written escapes \n, \t and \b into CR LF, tab and backspace, leaving all other text, quotes
 * and Korean included, byte for byte. RunTextLines splits on real CR LF, CR or LF. It turns {mod}
 * into a percent sign and \t and \b into control characters. A written \n stays as text inside its
 * line.
 */
#include "orvexcode/shell/BoardText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BoardTextTest, RunCodeSourceTurnsPageEscapesIntoControlCharacters) {
  struct TCase {
    const char* Description;
    std::string Source;
    std::string Program;
  };
  // The conversion does not read Python syntax, so a written \n inside a quoted string also
  // becomes CR LF. A source that trims to nothing gives an empty program.
  const std::vector<TCase> cases = {
      {"two lines joined by a written \\n", "print(1)\\nprint(2)", "print(1)\r\nprint(2)"},
      {"trimmed first", "  \r\nprint(1)\n\t ", "print(1)"},
      {"tab and backspace", "if 1:\\n\\tx\\b", "if 1:\r\n\tx\b"},
      {"blank runs nothing", " \r\n\t", ""},
      {"every written \\n breaks the line, inside a string too",
       "print('a\\nb')", "print('a\r\nb')"},
      {"Korean text and quotes pass unchanged", "print(\"안녕 '\")", "print(\"안녕 '\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::RunCodeSource(c.Source), c.Program) << c.Description;
}

TEST(BoardTextTest, RunTextLinesSplitsRealBreaksAndDecodesEachLine) {
  struct TCase {
    const char* Description;
    std::string Text;
    std::vector<std::string> Lines;
  };
  // A break at the very end adds no empty line, but an empty line between two breaks is kept and
  // typed.
  const std::vector<TCase> cases = {
      {"{mod} types a percent sign", "a{mod}b", {"a%b"}},
      {"CR LF, CR and LF all break", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"written escapes stay in their line", "x\\ty\\bz\\nq", {"x\ty\bz\\nq"}},
      {"a break at the end adds no line", "a\n", {"a"}},
      {"an empty line in the middle is typed", "a\n\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::RunTextLines(c.Text), c.Lines) << c.Description;
}

}  // namespace
