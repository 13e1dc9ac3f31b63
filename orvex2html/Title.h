#pragma once

// The chapter heading being handled, split into its number and its text.
// Threading: one converting thread; Obj() gives each thread its own (folder mode converts on several).

#include <string>

namespace orvex2html {

class TTitle {
 public:
  static TTitle& Obj();

  // Stores the heading without surrounding blanks.
  void Init(const std::string& ATitle);

  // The heading before its first "." (empty when it has none).
  std::string No() const;
  // No with a "0" in front when it is exactly one character long.
  std::string No2() const;
  // The heading before its last "[" (all of it when it has none), without surrounding blanks.
  std::string Text() const;

 private:
  std::string FTitle;
};

}  // namespace orvex2html
