#include "BoardIndicator.h"

#include "foundation/LanguageStrings.h"
#include "foundation/TextUtils.h"

namespace shell {

TBoardIndicator BoardIndicator(bool AConnected, const std::string& ABoardType, const std::string& ABoardVersion) {
  if (!AConnected) return {false, foundation::LangText("NotConnected", "보드 없음")};
  std::string board = foundation::LangText("BoardName", "OrvexBoard");
  if (!ABoardType.empty()) board += " " + ABoardType;
  // A version the library has no folder for is "unknown": saying so helps nobody.
  if (!ABoardVersion.empty() && ABoardVersion != "unknown") board += " " + ABoardVersion;
  return {true, foundation::ReplaceAll(foundation::LangText("ConnectedTo", "연결됨: %s"), "%s", board)};
}

}  // namespace shell
