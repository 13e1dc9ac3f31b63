/*
 * Keeps the login state in a single heap object reached through Obj. SetLoginResult rebuilds every
 * field from a new answer; Logout clears the flag and the user fields but keeps the stored lines
 * that Text returns.
 */
#include "Pendalo.h"

#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

using namespace foundation;

namespace shell {

TPendalo& TPendalo::Obj() {
  // Created on first use and never deleted, so it outlives static destruction.
  static TPendalo* pendalo = new TPendalo();
  return *pendalo;
}

TPendalo::TPendalo() = default;

void TPendalo::SetLoginResult(const std::string& AResult) {
  Trace("SetLoginResult: " + AResult);
  FResult.clear();
  for (const auto line : SplitLines(AResult)) FResult.emplace_back(line);
  FLogined = AResult.find("status:000") != std::string::npos;
  FUserID.clear();
  FUserLevel.clear();
  FCodes.clear();

  for (const auto& line : FResult) {
    if (line.find("ID:") == std::string::npos) continue;
    // Only "|" separates the items; each item is a name and a value around its ":".
    const std::string items = ReplaceAll(line, ":", "=");
    bool haveID = false, haveLevel = false, haveCodes = false;
    size_t start = 0;
    // The bound includes the end, so the text after the last "|" is read; an empty trailing item
    // has no "=" and is skipped.
    while (start <= items.size()) {
      size_t end = items.find('|', start);
      if (end == std::string::npos) end = items.size();
      const std::string item = items.substr(start, end - start);
      const size_t equals = item.find('=');
      if (equals != std::string::npos) {
        const std::string name = item.substr(0, equals);
        const std::string value = item.substr(equals + 1);
        // The first item of a name wins, as a name=value list's lookup finds it.
        if (SameText(name, "ID") && !haveID) {
          FUserID = value;
          haveID = true;
        } else if (SameText(name, "Access Level") && !haveLevel) {
          FUserLevel = value;
          haveLevel = true;
        } else if (SameText(name, "Access Subject Code") && !haveCodes) {
          FCodes = value;
          haveCodes = true;
        }
      }
      start = end + 1;
    }
    break;
  }
}

void TPendalo::Logout() {
  FLogined = false;
  FUserID.clear();
  FUserLevel.clear();
  FCodes.clear();
}

}  // namespace shell
