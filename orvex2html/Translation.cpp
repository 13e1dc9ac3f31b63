/*
 * Loads a per-thread key=value caption table and looks values up by key without regard to case,
 * falling back to a default and turning each backslash-n pair into a CR LF break.
 */
#include "Translation.h"

#include "MarkupText.h"
#include "foundation/TextUtils.h"

namespace orvex2html {

TTranslation& TTranslation::Obj() {
  thread_local TTranslation instance;
  return instance;
}

void TTranslation::SetText(const std::string& AText) {
  FValues.clear();
  for (std::string_view line : SplitLines(AText)) {
    const size_t equal = line.find('=');
    if (equal == std::string_view::npos) continue;
    // Only the key is lower-cased and neither part is trimmed, so "connect = x" stores the key
    // "connect " with a trailing blank.
    FValues.emplace(foundation::LowerCase(std::string(line.substr(0, equal))), std::string(line.substr(equal + 1)));
  }
}

std::string TTranslation::Translate(const std::string& AKey, const std::string& ADefault) const {
  const auto found = FValues.find(foundation::LowerCase(AKey));
  const std::string& value = found == FValues.end() || found->second.empty() ? ADefault : found->second;
  return ReplaceText(value, "\\n", "\r\n");
}

std::string TranslateText(const std::string& AKey, const std::string& ADefault) {
  return TTranslation::Obj().Translate(AKey, ADefault);
}

}  // namespace orvex2html
