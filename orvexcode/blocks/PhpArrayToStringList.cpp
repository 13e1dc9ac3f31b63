/*
 * Splits a text into one string per top-level brace object with a character-by-character state
 * machine. StringToStringList resets all state and feeds each character to HandleState through
 * NextChar, then calls HandleState once more with the final NUL. That last call lets an object
 * whose closing brace is the text's last character still be pushed. FList points at the caller's
 * vector only during the call.
 */
#include "PhpArrayToStringList.h"

namespace blocks {

bool TphpArrayToStringList::StringToStringList(const std::string& AText, std::vector<std::string>& AList) {
  FText = AText;
  FList = &AList;
  FLine.clear();
  FIndex = 0;
  FLastChar = 0;
  FCurrentChar = 0;
  FState = TStateType::stNone;
  while (NextChar() != 0) HandleState();
  // On this call FCurrentChar is '\0'; in stEnd it pushes the pending object.
  HandleState();
  FList = nullptr;
  return true;
}

char TphpArrayToStringList::NextChar() {
  FLastChar = FCurrentChar;
  ++FIndex;
  // FIndex is one-based; past the end the result is '\0', and an embedded NUL also stops the loop.
  FCurrentChar = static_cast<size_t>(FIndex) <= FText.size() ? FText[static_cast<size_t>(FIndex - 1)] : '\0';
  return FCurrentChar;
}

void TphpArrayToStringList::HandleState() {
  const char c = FCurrentChar;
  switch (FState) {
    case TStateType::stNone:
      if (c == '{') {
        FLine = "{";
        FState = TStateType::stStarted;
      }
      break;
    case TStateType::stStarted:
      if (c == '"') {
        FLine += c;
        FState = TStateType::stString;
      } else if (c == '}') {
        FLine += c;
        FState = TStateType::stEnd;
      } else if (c != 0) {
        FLine += c;
      }
      break;
    case TStateType::stString:
      if (c == '"') {
        FLine += c;
        FState = TStateType::stStarted;
      } else if (c == '\\') {
        FState = TStateType::stEscape;
      } else if (c != 0) {
        FLine += c;
      }
      break;
    case TStateType::stEscape:
      if (c == 'b') {
        FLine += '\b';
      } else if (c == 'n') {
        FLine += "\r\n";
      } else if (c == 't') {
        FLine += '\t';
      } else {
        // An unknown escape keeps its backslash, so \" stays \" and its quote does not end the
        // string state.
        FLine += '\\';
        if (c != 0) FLine += c;
      }
      FState = TStateType::stString;
      break;
    case TStateType::stEnd:
      FList->push_back(FLine);
      FState = TStateType::stNone;
      break;
  }
}

}  // namespace blocks
