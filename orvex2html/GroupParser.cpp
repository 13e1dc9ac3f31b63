/*
 * Cuts lesson text into groups line by line. Each finished group goes to OnGroup when the next
 * left-margin line arrives, and once more at the end; blank lines before the first heading are
 * dropped.
 */
#include "GroupParser.h"

#include "MarkupText.h"

namespace orvex2html {

void TGroupParser::Execute(const std::string& AText) {
  std::string group;
  std::string line;
  const auto deliver = [&] {
    if (group.empty()) return;
    if (OnGroup) OnGroup(group);
    group.clear();
  };
  for (std::string_view raw : SplitLines(AText)) {
    line.assign(raw);
    if (line.find('\t') != std::string::npos) line = ReplaceText(line, "\t", "    ");
    const bool blank = IsBlank(line);
    if (!blank && line[0] != ' ') deliver();
    if (!blank || !group.empty()) group.append(line).append("\r\n");
  }
  deliver();
}

}  // namespace orvex2html
