/*
 * Joins the arguments with single blanks and puts each in quotes with its inner quotes doubled: a
 * and x"y give "a" "x""y".
 */
#include "ProgramArguments.h"

#include "foundation/TextUtils.h"

namespace shell {

std::string QuoteArguments(const std::vector<std::string>& AArguments) {
  std::string text;
  for (const auto& argument : AArguments) {
    if (!text.empty()) text += ' ';
    text += '"' + foundation::ReplaceAll(argument, "\"", "\"\"") + '"';
  }
  return text;
}

}  // namespace shell
