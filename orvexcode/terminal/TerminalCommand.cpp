#include "TerminalCommand.h"

#include "foundation/TextUtils.h"

namespace shell {

TTerminalCommand ParseTerminalInput(const std::string& AText) {
  using TKind = TTerminalCommand::TKind;
  using foundation::StartsText;
  if (StartsText("www.", AText) || StartsText("http://", AText) || StartsText("https://", AText)) {
    return {TKind::LoadURL, AText};
  }
  const std::string trimmed = foundation::Trim(AText);
  if (StartsText("/go", trimmed)) return {TKind::Go, trimmed.size() > 4 ? trimmed.substr(4) : std::string()};
  if (StartsText("/connect", trimmed)) return {TKind::Connect, trimmed};
  if (StartsText("/comlist", trimmed)) return {TKind::ComList, {}};
  // The line goes as typed: its leading blanks are the indentation of a block typed at the
  // continuation prompt.
  return {TKind::Line, AText};
}

}  // namespace shell
