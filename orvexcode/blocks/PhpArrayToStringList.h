#pragma once

// Splits the text of a block file (a JSON array of objects) into one text per top-level object,
// without parsing: an object runs from "{" to the first "}" outside a string. Inside strings the
// escapes for line feed, tab and backspace become the raw characters (line feed as CR LF); every
// other escape is kept for the JSON reader. The character right after a closing brace is not
// examined, so an object that follows directly is skipped.
// Threading: one instance per call site; no shared state.

#include <cstdint>
#include <string>
#include <vector>

namespace blocks {

enum class TStateType { stNone, stStarted, stString, stEscape, stEnd };

class TphpArrayToStringList {
 public:
  bool StringToStringList(const std::string& AText, std::vector<std::string>& AList);

 private:
  char NextChar();
  void HandleState();

  std::string FText;
  std::vector<std::string>* FList = nullptr;
  std::string FLine;
  int32_t FIndex = 0;
  char FLastChar = 0;
  char FCurrentChar = 0;
  TStateType FState = TStateType::stNone;
};

}  // namespace blocks
