/*
 * Splits one tag line into words: the constructor hands the text before its last "]" to
 * foundation::SplitQuoted, SplitLoose walks the whole line itself, and Required guards the indexed
 * reads that tag handlers need.
 */
#include "Attributes.h"

#include "MarkupError.h"
#include "MarkupText.h"
#include "foundation/TextUtils.h"

namespace orvex2html {

TAttributes::TAttributes(const std::string& AText)
    : FItems(foundation::SplitQuoted(std::string(BeforeLast(AText, "]")), ' ')) {}

const std::string& TAttributes::Required(size_t AIndex) const {
  if (AIndex >= FItems.size()) {
    // Items {"[youtube"} at index 1 give "[youtube needs argument 1".
    throw EMarkupError((FItems.empty() ? std::string("the tag") : FItems[0]) + " needs argument " +
                       std::to_string(AIndex));
  }
  return FItems[AIndex];
}

std::vector<std::string> TAttributes::SplitLoose(const std::string& AText) {
  std::vector<std::string> items;
  size_t pos = 0;
  // Every byte up to a blank separates items, tabs and control bytes included; the cast keeps
  // bytes of 0x80 and up from counting as blank.
  const auto blank = [&](size_t AAt) { return static_cast<unsigned char>(AText[AAt]) <= ' '; };
  while (pos < AText.size() && blank(pos)) ++pos;
  while (pos < AText.size()) {
    std::string item;
    if (AText[pos] == '"') {
      const size_t close = AText.find('"', pos + 1);
      // An unclosed quote runs to the end: `[part a.png "Red LED 2]` gives "[part", "a.png" and
      // "Red LED 2]".
      const size_t end = close == std::string::npos ? AText.size() : close;
      item = AText.substr(pos + 1, end - pos - 1);
      pos = close == std::string::npos ? AText.size() : close + 1;
    } else {
      const size_t start = pos;
      while (pos < AText.size() && !blank(pos)) ++pos;
      item = AText.substr(start, pos - start);
    }
    items.push_back(std::move(item));
    while (pos < AText.size() && blank(pos)) ++pos;
  }
  return items;
}

}  // namespace orvex2html
