#pragma once

// Brings the board's Python library up to date: types a small update program into the board, then
// leads a lock-step dialogue with it, one command line per marker line the board prints, comparing
// the version of every file of the library's version table and rewriting each one that differs.
// The argument of every command line is the body of a Python string literal (PythonStringBody),
// which the update program turns back into the exact text.
// Threading: main thread only (Update from the user-interface, Execute with the board's lines); no lock.

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace board {

class TUpdateControl {
 public:
  static TUpdateControl& Obj();

  void Update();
  // Sees every line the board prints (the link's Line event), before the output parser's own rules.
  void Execute(const std::string& AText);

  // Where command lines go (the serial link's WriteLn in the program).
  std::function<void(const std::string& AText)> OnWriteLn;
  // Where the update program goes, whole, with the lines that type it at the prompt (the serial
  // link's RunProgram in the program). Without it the lines go to OnWriteLn.
  std::function<void(const std::string& AProgram, const std::vector<std::string>& APromptLines)> OnRunProgram;

 private:
  void WriteLn(const std::string& AText);
  void VersionReply(const std::string& AText);
  void NextFile();
  void NextLine();

  std::deque<std::pair<std::string, std::string>> FVersions;  // file name, version
  std::deque<std::string> FLines;
  std::string FFilename;
  std::string FVersion;
};

}  // namespace board
