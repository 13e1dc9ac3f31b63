/*
 * Turns a page's escaped run text into what reaches the board: one program string, or the lines to
 * type at the prompt.
 */
#include "BoardText.h"

#include "foundation/TextUtils.h"

using namespace foundation;

namespace shell {

std::string RunCodeSource(const std::string& ASource) {
  std::string text = Trim(ASource);
  if (text.empty()) return text;
  text = ReplaceAll(std::move(text), "\\n", "\r\n");
  text = ReplaceAll(std::move(text), "\\b", "\b");
  return ReplaceAll(std::move(text), "\\t", "\t");
}

std::vector<std::string> RunTextLines(const std::string& AText) {
  std::vector<std::string> lines;
  // Only real line ends split the text; a two-character "\n" inside a line is left as typed.
  for (const auto view : SplitLines(AText)) {
    std::string line(view);
    line = ReplaceAll(std::move(line), "\\b", "\b");
    line = ReplaceAll(std::move(line), "\\t", "\t");
    lines.push_back(ReplaceAll(std::move(line), "{mod}", "%"));
  }
  return lines;
}

}  // namespace shell
