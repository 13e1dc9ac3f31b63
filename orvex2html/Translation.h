#pragma once

// The translation table of the content folder being converted (its "orvex2html.ini": lines of the
// form key=value) and the lookup the markup uses for captions and subtitle numbers.
// Threading: one converting thread; Obj() gives each thread its own (folder mode converts on several).

#include <string>
#include <unordered_map>

namespace orvex2html {

class TTranslation {
 public:
  static TTranslation& Obj();

  // Replaces the table by the key=value lines of AText; lines without "=" are ignored and the
  // first line of a key wins. An empty text empties the table.
  void SetText(const std::string& AText);
  // The value of AKey (compared without regard to case); ADefault when it is empty or missing.
  // Every backslash-n pair of the result becomes a line break "\r\n".
  std::string Translate(const std::string& AKey, const std::string& ADefault) const;

 private:
  std::unordered_map<std::string, std::string> FValues;  // keys lower-cased
};

// TTranslation::Obj().Translate(AKey, ADefault).
std::string TranslateText(const std::string& AKey, const std::string& ADefault);

}  // namespace orvex2html
