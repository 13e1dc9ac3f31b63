#pragma once

// A folder's page template, cut once into its text and its "@title@", "@list@" and "@body@" slots,
// so that every page of the folder is filled in one pass.
// Threading: a value type, any thread.

#include <string>
#include <string_view>
#include <vector>

namespace orvex2html {

class TPageTemplate {
 public:
  explicit TPageTemplate(std::string ASource = {});

  const std::string& Source() const { return FSource; }

  // The page: in the template every "@title@" replaced by ATitle, then in that text every "@list@"
  // by AList, then every "@body@" by ABody (letter case ignored each time). Text that a replacement
  // brings in takes part in the later ones, so a title holding "@list@" gets the list.
  std::string Fill(std::string_view ATitle, std::string_view AList, std::string_view ABody) const;

 private:
  enum class TSlot { Text, Title, List, Body };
  struct TPiece {
    TSlot Slot;
    size_t From = 0;  // the piece of the template, for TSlot::Text
    size_t Size = 0;
  };

  void Cut(size_t AFrom, size_t ASize, int ALevel);

  std::string FSource;
  std::vector<TPiece> FPieces;
  // No "@" lies within five bytes of a slot, so no placeholder can form across one: with a title
  // and list free of "@", the pieces filled in one pass give exactly the page of the three
  // replacements in turn.
  bool FSeparate = true;
};

}  // namespace orvex2html
