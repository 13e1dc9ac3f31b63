/*
 * Checks how ParseTerminalInput sorts a typed line into a command kind and an argument, one table
 * row per rule. The rows show that only trimmed text starting with /go, /connect or /comlist,
 * compared without case, becomes a command, and that an address counts only when it starts the
 * line. Everything else, including the serial link's own commands and an empty line, stays a plain
 * Line with its text unchanged.
 */
#include <gtest/gtest.h>

#include "orvexcode/terminal/TerminalCommand.h"

using shell::ParseTerminalInput;
using TKind = shell::TTerminalCommand::TKind;

namespace {

// One expectation: the text typed, the kind it must parse to and the argument that must come with
// it.
struct TCase {
  const char* Description;
  const char* Input;
  TKind Kind;
  const char* Argument;
};

TEST(TerminalCommandTest, EnteredLinesAreSortedByWhatTheyAskFor) {
  const TCase cases[] = {
      {"an address with www. loads unchanged", "www.example.com/a b", TKind::LoadURL, "www.example.com/a b"},
      {"the scheme is compared without case", "HTTP://Example.com", TKind::LoadURL, "HTTP://Example.com"},
      {"https address", "https://example.com", TKind::LoadURL, "https://example.com"},
      {"an address after a blank is no address", " www.example.com", TKind::Line, " www.example.com"},
      {"/go loads what follows it", "/go lesson2", TKind::Go, "lesson2"},
      {"/go in capitals with blanks around", "  /GO lesson2  ", TKind::Go, "lesson2"},
      {"/go alone loads nothing named", "/go", TKind::Go, ""},
      {"/connect hands over the trimmed text", " /connect /dev/ttyUSB0 ", TKind::Connect, "/connect /dev/ttyUSB0"},
      {"/connect keeps the port's letter case", "/Connect /dev/ttyACM0", TKind::Connect, "/Connect /dev/ttyACM0"},
      {"/comlist", "/comlist", TKind::ComList, ""},
      {"/comlist in capitals with more after it", "/COMLIST now", TKind::ComList, ""},
      {"a Python line", "print(1)", TKind::Line, "print(1)"},
      {"an indented line keeps its indentation", "    print(i)", TKind::Line, "    print(i)"},
      {"the serial link's own commands go to it", "/list", TKind::Line, "/list"},
      {"Korean text", "print('안녕')", TKind::Line, "print('안녕')"},
      {"an empty line", "", TKind::Line, ""},
  };
  // Each row is parsed on its own, and the description names the row that fails.
  for (const TCase& row : cases) {
    const auto command = ParseTerminalInput(row.Input);
    EXPECT_EQ(command.Kind, row.Kind) << row.Description;
    EXPECT_EQ(command.Argument, row.Argument) << row.Description;
  }
}

}  // namespace
