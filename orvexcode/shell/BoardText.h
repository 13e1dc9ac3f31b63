#pragma once

// What the pages' run requests become before they reach the board. Pages write line breaks,
// backspaces and tabs inside one argument as the two-character sequences "\n", "\b" and "\t", and
// a typed "%" as "{mod}".
// Threading: stateless, any thread.

#include <string>
#include <vector>

namespace shell {

// The program of a run request: trimmed; "\n" made CR LF, then "\b" backspace, then "\t" tab.
// Empty when the source is blank.
std::string RunCodeSource(const std::string& ASource);

// The lines a typing request types into the prompt: split at CR LF, CR or LF; in each line "\b"
// made backspace, "\t" tab and "{mod}" "%".
std::vector<std::string> RunTextLines(const std::string& AText);

}  // namespace shell
