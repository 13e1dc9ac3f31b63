/*
 * Keeps the trimmed chapter heading per thread and derives its number and text from it on each
 * call.
 */
#include "Title.h"

#include "MarkupText.h"

namespace orvex2html {

TTitle& TTitle::Obj() {
  thread_local TTitle instance;
  return instance;
}

void TTitle::Init(const std::string& ATitle) { FTitle = std::string(TrimView(ATitle)); }

std::string TTitle::No() const {
  const size_t dot = FTitle.find('.');
  return dot == std::string::npos ? std::string() : FTitle.substr(0, dot);
}

std::string TTitle::No2() const {
  const std::string no = No();
  // E.g. "3. Basics" gives "03"; "12. More" stays "12".
  return CharCount(no) == 1 ? "0" + no : no;
}

std::string TTitle::Text() const { return std::string(TrimView(BeforeLast(FTitle, "["))); }

}  // namespace orvex2html
