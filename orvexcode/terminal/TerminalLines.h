#pragma once

// How many lines the terminal view keeps, and how many of the oldest go when output pushes it over.
// Threading: none (pure functions).

#include <cstddef>

namespace shell {

constexpr std::size_t kMaxTerminalLines = 1024;

// The number of first lines to delete from a view of AEditorLines lines (as an editor counts them:
// line breaks + 1) so that at most ALimit lines remain. When the text ends with a line break the
// editor's last line is the empty place after it, where the next output begins: it is no line of
// output, so 2000 printed lines leave the last 1024 of them.
std::size_t LinesOverLimit(std::size_t AEditorLines, bool AEndsWithLineBreak, std::size_t ALimit = kMaxTerminalLines);

}  // namespace shell
