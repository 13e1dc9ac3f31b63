#pragma once

// What the serial link types into the board's interactive prompt: the source text of a program or
// a file turned into prompt input, and the terminal's slash commands. Each returned item is one
// chunk, written to the port in one write and paced by the board's echo.
// Threading: stateless, any thread.

#include <string>
#include <vector>

namespace board {

using TChunks = std::vector<std::string>;

// The chunk that stops the running program (Ctrl-C).
inline constexpr const char* kStopChunk = "\003";


// Drops a "#" comment and the rest of the line; a "#" inside a quoted string stays, and a backslash
// keeps the character after it from being examined.
std::string StripComment(const std::string& ALine);

// One source line made fit to sit inside a single-quoted literal typed at the prompt: leading
// spaces become tabs, the comment goes, backslashes, quotes and tabs are escaped, "{mod}" becomes
// "%" and "@@NOW" the current local time as a tuple.
std::string PrepareLine(const std::string& ALine);

// The program collected line by line in the board variable _codes_ and run in one piece.
TChunks RunCodeChunks(const std::string& AText);

// The text written into the board's file AFilename, framed by the upload marker lines.
TChunks SaveToFileChunks(const std::string& AFilename, const std::string& AText);

// True for the slash commands that WriteLnInput turns into programs of their own.
bool IsCommand(const std::string& AText);

// A line typed at the board's prompt. Stock firmware's line editor drops every character outside
// ASCII, so a line holding such characters (Korean text) goes as an ASCII statement that has the
// board run it as the prompt would, compiled in the prompt's own mode so that an expression's value
// is shown, with its text intact. The blanks, tabs and backspaces the line begins with are typed as
// they are in front of it: they indent the line in a block or take back the prompt's auto-indent.
struct TTypedLine {
  std::string Keys;       // the leading blanks, tabs and backspaces
  std::string Text;       // the rest of the line
  std::string Statement;  // typed in place of Text; empty when the line goes as it is
};
// ASCII lines and the slash commands, which escape their own names, go as they are.
TTypedLine TypedLine(const std::string& ALine);

// What a terminal command line becomes; ClearBuffer asks to empty the send buffer first.
struct TCommandInput {
  bool ClearBuffer = false;
  TChunks Chunks;
};
TCommandInput WriteLnInput(const std::string& AText);

}  // namespace board
