#include "TerminalLines.h"

namespace shell {

std::size_t LinesOverLimit(std::size_t AEditorLines, bool AEndsWithLineBreak, std::size_t ALimit) {
  const std::size_t lines = AEndsWithLineBreak && AEditorLines > 0 ? AEditorLines - 1 : AEditorLines;
  return lines > ALimit ? lines - ALimit : 0;
}

}  // namespace shell
