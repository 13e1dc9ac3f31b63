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

// The name is taken by something other than a regular file (a pipe, a device, a folder). Such a
// file is never opened: a pipe blocks the open itself, a device may be read without end or act on
// being opened.
class ENotRegularFile : public EFileError {
 public:
  using EFileError::EFileError;
};

// Every line of the file (split at CR LF, LF or CR; a UTF-8 BOM skipped; invalid UTF-8 replaced by
// U+FFFD), each followed by "\r\n". Raises EFileError when the file cannot be read, ENotRegularFile
// when it is no regular file. AListedRegular says a folder listing has just shown a regular file
// there, which spares the check before the open (the opened file is checked all the same).
std::string ReadTextFile(const std::string& AFileName, bool AListedRegular = false);
// The lines of a byte block in the form ReadTextFile gives.
std::string TextToLines(const std::string& ABytes);
// Creates or replaces the file with the text as UTF-8 without BOM; an existing file keeps its inode
// and mode. Raises EFileError on failure, ENotRegularFile when the name is taken by something other
// than a regular file. AListedSafe says a folder listing has just shown no file of that name or a
// regular one, which spares the check before the open (the opened file is checked all the same).
void WriteTextFile(const std::string& AFileName, const std::string& AText, bool AListedSafe = false);

}  // namespace orvex2html
