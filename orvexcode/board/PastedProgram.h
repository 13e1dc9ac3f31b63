#pragma once

// What the serial link hands to the board through raw-paste: whole programs, which the board takes
// byte for byte without its line editor, so nothing is escaped for the prompt.
// Threading: stateless, any thread.

#include <string>
#include <vector>

namespace board {

// The most of a file's text written by one pasted program: the board compiles a program whole, so
// a large file goes in several, and its memory holds one piece at a time.
inline constexpr size_t kMaxFilePiece = 8 * 1024;

// The text the board gets from a typed program or file, without the escaping that typing needs:
// every line with its leading groups of four spaces as tabs, its comment dropped and the page's
// placeholders filled in, ending with LF. A pasted program is thus the same program as a typed one,
// and every line keeps its number.
std::string PreparedText(const std::string& AText);

// Programs that write AText to the board's file AFilename, framed by the upload marker lines: the
// first creates the file, every further one appends a piece.
std::vector<std::string> SaveToFilePrograms(const std::string& AFilename, const std::string& AText);

}  // namespace board
