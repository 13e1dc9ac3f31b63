#pragma once

// Converts one lesson text into its page: the group parser feeds the line parser, whose events
// fill the page builder.
// Threading: one converting thread; Obj() gives each thread its own (folder mode converts on several).

#include <iosfwd>
#include <functional>
#include <string>
#include <utility>

#include "GeneratorHTML.h"
#include "GroupParser.h"
#include "LineParser.h"

namespace orvex2html {

class TMarkDown {
 public:
  static TMarkDown& Obj();
  TMarkDown();
  TMarkDown(const TMarkDown&) = delete;
  TMarkDown& operator=(const TMarkDown&) = delete;

  // Converts the text of the current lesson (TFileName) and writes its page. Raises EFileError
  // when the template cannot be read or the page cannot be written.
  void Execute(const std::string& AText);
  // Starts a run: templates are read afresh.
  void NewRun() { FGeneratorHTML.ForgetTemplate(); }
  // Where the group error lines go; standard output by default.
  void SetConsole(std::ostream& AConsole) { FLineParser.SetConsole(AConsole); }
  // Where finished pages go instead of their files (unset: written at once).
  void SetPageSink(std::function<void(const std::string& APath, std::string AText)> ASink) {
    FGeneratorHTML.OnPage = std::move(ASink);
  }

 private:
  TGroupParser FGroupParser;
  TLineParser FLineParser;
  TGeneratorHTML FGeneratorHTML;
};

}  // namespace orvex2html
