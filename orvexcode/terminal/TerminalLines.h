#pragma once

// How many lines the terminal view keeps, and how many of the oldest go when output pushes it over.
// Threading: none (pure functions).

#include <cstddef>
#include <string_view>

namespace shell {

constexpr std::size_t kMaxTerminalLines = 1024;

// The number of first lines to delete from a view of AEditorLines lines (as an editor counts them:
// line breaks + 1) so that at most ALimit lines remain. When the text ends with a line break the
// editor's last line is the empty place after it, where the next output begins: it is no line of
// output, so 2000 printed lines leave the last 1024 of them.
std::size_t LinesOverLimit(std::size_t AEditorLines, bool AEndsWithLineBreak, std::size_t ALimit = kMaxTerminalLines);

// Where the part of AText that a view of at most ALimit lines keeps begins, whatever the view held
// before: past the first line breaks when AText alone brings more lines than that, else 0. A CR LF
// is one line break, as are a lone CR and a lone LF. Appending only that part, then deleting the
// lines over the limit, leaves the view as appending all of it would.
std::size_t KeptFrom(std::string_view AText, std::size_t ALimit = kMaxTerminalLines);

}  // namespace shell
