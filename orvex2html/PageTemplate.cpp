#include "PageTemplate.h"

#include <algorithm>

#include "MarkupText.h"

namespace orvex2html {

namespace {

constexpr std::string_view kPlaceholders[] = {"@title@", "@list@", "@body@"};

// A placeholder spans six or seven bytes, so one that could form across a slot needs an "@" of
// the template at most five bytes before or after it.
constexpr size_t kReach = 5;

}  // namespace

TPageTemplate::TPageTemplate(std::string ASource) : FSource(std::move(ASource)) { Cut(0, FSource.size(), 0); }

// The replacements run one after the other over the whole text, so the template is cut the same
// way: first at every "@title@", then the text between at every "@list@", then at every "@body@".
void TPageTemplate::Cut(size_t AFrom, size_t ASize, int ALevel) {
  if (ALevel == 3) {
    if (ASize > 0) FPieces.push_back({TSlot::Text, AFrom, ASize});
    return;
  }
  const std::string_view text = std::string_view(FSource).substr(AFrom, ASize);
  const std::string_view placeholder = kPlaceholders[ALevel];
  size_t from = 0;
  for (size_t pos = FindI(text, placeholder); pos != std::string_view::npos; pos = FindI(text, placeholder, from)) {
    Cut(AFrom + from, pos - from, ALevel + 1);
    FPieces.push_back({static_cast<TSlot>(ALevel + 1)});
    const size_t at = AFrom + pos;
    const size_t end = at + placeholder.size();
    const std::string_view before = std::string_view(FSource).substr(at - std::min(at, kReach), std::min(at, kReach));
    const std::string_view after = std::string_view(FSource).substr(end, kReach);
    if (before.find('@') != std::string_view::npos || after.find('@') != std::string_view::npos) FSeparate = false;
    from = pos + placeholder.size();
  }
  Cut(AFrom + from, ASize - from, ALevel + 1);
}

std::string TPageTemplate::Fill(std::string_view ATitle, std::string_view AList, std::string_view ABody) const {
  if (!FSeparate || ATitle.find('@') != std::string_view::npos || AList.find('@') != std::string_view::npos) {
    std::string page = ReplaceTextI(FSource, kPlaceholders[0], ATitle);
    page = ReplaceTextI(page, kPlaceholders[1], AList);
    return ReplaceTextI(page, kPlaceholders[2], ABody);
  }
  const auto text = [&](const TPiece& APiece) -> std::string_view {
    switch (APiece.Slot) {
      case TSlot::Title: return ATitle;
      case TSlot::List: return AList;
      case TSlot::Body: return ABody;
      case TSlot::Text: break;
    }
    return std::string_view(FSource).substr(APiece.From, APiece.Size);
  };
  size_t size = 0;
  for (const TPiece& piece : FPieces) size += text(piece).size();
  std::string page;
  page.reserve(size);
  for (const TPiece& piece : FPieces) page.append(text(piece));
  return page;
}

}  // namespace orvex2html
