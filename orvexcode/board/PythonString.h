#pragma once

// Text placed inside a Python string literal that is typed into the board.
// Threading: stateless, any thread.

#include <string>
#include <string_view>

namespace board {

// The body of a Python string literal, delimited by AQuote (' or "), that stands for AText (UTF-8)
// exactly. The result is printable ASCII only: the backslash, the delimiting quote and every other
// character outside printable ASCII are written as escapes (\t, \n, \r, \xNN, \uXXXX, \UXXXXXXXX).
// Stock firmware's line editor drops every typed character outside printable ASCII, and a tab
// typed at the prompt asks for completion, so only escapes bring such text to the board intact;
// escaping the backslash and the quote keeps the text from ending the literal early, so that no
// text, however crafted, is run as code. An invalid UTF-8 byte stands for U+FFFD, as everywhere
// else text is read.
std::string PythonStringBody(std::string_view AText, char AQuote = '\'');
// The same for source text that reaches the board without its line editor (raw-paste, which
// carries any byte): characters outside ASCII stay as they are, in UTF-8, which is shorter than
// their escapes; control characters are still escaped, so that the literal stays on one line.
std::string PythonStringBodyUtf8(std::string_view AText, char AQuote = '\'');

}  // namespace board
