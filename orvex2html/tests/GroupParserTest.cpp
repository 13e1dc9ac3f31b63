/*
 * Checks how TGroupParser cuts a lesson text into groups, each starting at an unindented line,
 * with every line of a group ending in CR LF.
 */
#include "orvex2html/GroupParser.h"

#include <gtest/gtest.h>

using namespace orvex2html;

namespace {

// Collects the groups passed to OnGroup, in call order.
std::vector<std::string> Groups(const std::string& AText) {
  TGroupParser parser;
  std::vector<std::string> groups;
  parser.OnGroup = [&](const std::string& AGroup) { groups.push_back(AGroup); };
  parser.Execute(AText);
  return groups;
}

TEST(GroupParser, CutsTextIntoGroups) {
  struct TRow {
    const char* Description;
    std::string Text;
    std::vector<std::string> Groups;
  };
  // A tab becomes exactly four blanks wherever it stands, not a jump to the next tab stop.
  const TRow rows[] = {
      {"empty text", "", {}},
      {"blank lines only", "\r\n   \n\t\n", {}},
      {"blank lines before the first heading are dropped, blank lines after a group belong to it",
       "\n\nA\n    a1\n\n  \nB\r\n    b1",
       {"A\r\n    a1\r\n\r\n  \r\n", "B\r\n    b1\r\n"}},
      {"a text that begins indented starts its first group with that line", "    x\nA\n", {"    x\r\n", "A\r\n"}},
      {"a tab counts as four blanks, also inside a line", "A\n\tbody\tend\n", {"A\r\n    body    end\r\n"}},
      {"a line of blanks and a tab is no heading", "A\n \t\nB\n", {"A\r\n     \r\n", "B\r\n"}},
      {"CR, LF and CR LF all end lines", "A\r    x\r\n    y\nB", {"A\r\n    x\r\n    y\r\n", "B\r\n"}},
  };
  for (const TRow& row : rows) EXPECT_EQ(Groups(row.Text), row.Groups) << row.Description;
}

}  // namespace
