#pragma once

// Cuts a lesson text into groups: a heading at the left margin, its indented lines and the blank
// lines that follow it up to the next heading. Tabs count as four blanks.
// Threading: one converting thread; Obj() gives each thread its own (folder mode converts on several).

#include <functional>
#include <string>

namespace orvex2html {

class TGroupParser {
 public:
  // Raises OnGroup for each group in order, with the group's lines each followed by "\r\n".
  void Execute(const std::string& AText);

  std::function<void(const std::string& AGroup)> OnGroup;
};

}  // namespace orvex2html
