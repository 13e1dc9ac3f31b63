#pragma once

// The words of one tag line: item 0 is the tag word ("[image"), items 1 and on its arguments.
// Threading: a value type, any thread.

#include <string>
#include <vector>

namespace orvex2html {

class TAttributes {
 public:
  // The text before its last "]" (all of it when it has none), split strictly at every blank; a
  // field that begins with a double quote runs to its closing quote, two blanks in a row give an
  // empty item.
  explicit TAttributes(const std::string& AText);

  size_t Count() const { return FItems.size(); }
  const std::string& operator[](size_t AIndex) const { return FItems[AIndex]; }
  // The item, or EMarkupError naming the tag when the line does not have it.
  const std::string& Required(size_t AIndex) const;

  // The whole line split at runs of blanks (quoted fields allowed), as the parts-list tag reads it.
  static std::vector<std::string> SplitLoose(const std::string& AText);

 private:
  std::vector<std::string> FItems;
};

}  // namespace orvex2html
