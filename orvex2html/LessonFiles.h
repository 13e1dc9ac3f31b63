#pragma once

// The converter's file routines. Unlike the foundation's, they raise on failure: a missing template,
// translation table or lesson ends the run (the caller reports it), it must not produce empty pages.
// Threading: stateless, any thread.

#include <stdexcept>
#include <string>

namespace orvex2html {

class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every line of the file (split at CR LF, LF or CR; a UTF-8 BOM skipped; invalid UTF-8 replaced by
// U+FFFD), each followed by "\r\n". Raises EFileError when the file cannot be read.
std::string ReadTextFile(const std::string& AFileName);
// The lines of a byte block in the form ReadTextFile gives.
std::string TextToLines(const std::string& ABytes);
// Creates or replaces the file with the text as UTF-8 without BOM. Raises EFileError on failure.
void WriteTextFile(const std::string& AFileName, const std::string& AText);

}  // namespace orvex2html
