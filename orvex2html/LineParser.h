#pragma once

// Turns one group of a lesson (a heading line and its body lines indented by four blanks) into the
// HTML of the lesson page, reporting what it built through its events; it writes no file.
// Threading: one converting thread; every Execute starts from a clean state.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace orvex2html {

enum class TState {
  stBase,
  stBlockSetup,
  stBlockExecute,
  stBlockHtml,
  stCodeImage,
  stBlockImage,
  stHtml,
  stCode,
  stCodeView,
  stRunCode
};

class TLineParser {
 public:
  TLineParser();

  // Converts one group (its lines joined by line breaks). A group with at least one line raises
  // OnBody or OnAnswer exactly once at the end, after at most one OnTitle or OnMinaTitle. A failing
  // line prints "    * Error - <line>" on the console and ends the group with the HTML so far.
  void Execute(const std::string& AText);

  // Where the error lines go; standard output by default.
  void SetConsole(std::ostream& AConsole) { FConsole = &AConsole; }

  std::function<void(const std::string& AHtml)> OnAnswer;
  // A heading without a full stop: it names the page.
  std::function<void(const std::string& AHeading)> OnMinaTitle;
  // A chapter heading (it holds a full stop).
  std::function<void(const std::string& AHeading)> OnTitle;
  std::function<void(const std::string& AHtml)> OnBody;

 private:
  void DoHeading(std::string_view AHeading);
  void DoBase(std::string_view ALine);
  void DoBlock(std::string_view ALine);
  void DoSubTitle(std::string_view ALine);
  bool DoSingleLineTag(std::string_view ALine);
  void CloseBlock();
  void WriteBullets();

  std::string FBody;
  int32_t FSubTitleIndex = 0;
  std::string FCurrentBlock;
  std::vector<std::string> FBuffer;  // the open block: line 0 its opening tag line, then its content
  std::vector<std::string> FBullet;
  TState FState = TState::stBase;
  std::ostream* FConsole;
};

}  // namespace orvex2html
