#pragma once

// What the serial link hands to the board through raw-paste: whole programs, which the board takes
// byte for byte without its line editor, so nothing is escaped for the prompt and every line keeps
// its number in the board's error messages.
// Threading: stateless, any thread.

#include <string>
#include <vector>

namespace board {

// The most of a file's text written by one pasted program: the board compiles a program whole, so
// a large file goes in several, and its memory holds one piece at a time.
inline constexpr size_t kMaxFilePiece = 8 * 1024;

// The page's placeholders filled in: "{mod}" becomes "%" and "@@NOW" the local time as a tuple.
std::string FillPlaceholders(const std::string& AText);

// The program as the student wrote it, with the placeholders filled in and LF line ends.
std::string RunCodeProgram(const std::string& AText);

// The text a saved file holds: the lines as the prompt's upload stores them (leading groups of four
// spaces as tabs, comments dropped, placeholders filled in), each ending with LF.
std::string SavedFileText(const std::string& AText);

// Programs that write AText to the board's file AFilename, framed by the upload marker lines: the
// first creates the file, every further one appends a piece.
std::vector<std::string> SaveToFilePrograms(const std::string& AFilename, const std::string& AText);

}  // namespace board
