/*
 * Builds the script that calls a page's handler with a tag. A call is returned only for a plain
 * script name and a tag that cannot break out of the quoted string.
 */
#include "PageCall.h"

#include "foundation/Trace.h"

namespace windows {

namespace {

bool IsNameStart(char AChar) {
  return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') || AChar == '_' || AChar == '$';
}

bool IsNamePart(char AChar) { return IsNameStart(AChar) || (AChar >= '0' && AChar <= '9'); }

}  // namespace

// Walks the name as dot-separated parts: "editor.onOpen" passes, while "a..b", ".a", "a." and ""
// fail.
bool IsPlainScriptName(const std::string& AName) {
  bool atStart = true;
  for (const char c : AName) {
    if (c == '.') {
      if (atStart) return false;
      atStart = true;
    } else if (atStart) {
      if (!IsNameStart(c)) return false;
      atStart = false;
    } else if (!IsNamePart(c)) {
      return false;
    }
  }
  return !atStart;
}

std::optional<std::string> HandlerCall(const std::string& AHandler, const std::string& ATag) {
  if (!IsPlainScriptName(AHandler)) return std::nullopt;
  for (const char c : ATag) {
    // These characters could end the quoted argument or the line of the script.
    if (c == '"' || c == '\\' || c == '\n' || c == '\r') return std::nullopt;
  }
  return foundation::Format("%s(\"%s\")", AHandler.c_str(), ATag.c_str());
}

}  // namespace windows
