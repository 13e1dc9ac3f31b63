/*
 * Trims the terminal view to its line limit: LinesOverLimit works from the editor's line count,
 * KeptFrom from the incoming text, so only its surviving tail is appended.
 */
#include "TerminalLines.h"

#include <vector>

namespace shell {

std::size_t LinesOverLimit(std::size_t AEditorLines, bool AEndsWithLineBreak, std::size_t ALimit) {
  const std::size_t lines = AEndsWithLineBreak && AEditorLines > 0 ? AEditorLines - 1 : AEditorLines;
  return lines > ALimit ? lines - ALimit : 0;
}

std::size_t KeptFrom(std::string_view AText, std::size_t ALimit) {
  // The ends of the line breaks, in order.
  std::vector<std::size_t> breaks;
  for (std::size_t at = 0; at < AText.size(); ++at) {
    if (AText[at] == '\r' && at + 1 < AText.size() && AText[at + 1] == '\n') ++at;
    if (AText[at] == '\r' || AText[at] == '\n') breaks.push_back(at + 1);
  }
  const bool endsWithBreak = !breaks.empty() && breaks.back() == AText.size();
  const std::size_t lines = breaks.size() + (endsWithBreak ? 0 : 1);
  if (lines <= ALimit) return 0;
  // With 3 breaks, no final break (4 lines) and ALimit 2, this returns breaks[1], the start of the
  // third line, keeping the last two.
  return breaks[lines - ALimit - 1];
}

}  // namespace shell
