/*
 * Turns one group of lesson text into page HTML. Execute reads the first line as the heading, then
 * feeds each later line to DoBase, or to DoBlock while a multi-line block is open. DoBase writes
 * paragraphs, sub-titles and single-line tags at once and gathers bullet lines. It opens a block
 * by storing its first line in FBuffer and setting FState; a lone "]" makes CloseBlock render the
 * block. Output accumulates in FBody, which goes to OnAnswer or OnBody.
 */
#include "LineParser.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <iostream>
#include <memory>

#include "Attributes.h"
#include "ButtonTemplates.h"
#include "FileName.h"
#include "LessonFiles.h"
#include "MarkupError.h"
#include "MarkupText.h"
#include "Title.h"
#include "Translation.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

namespace orvex2html {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A heading is a chapter heading when it holds a full stop; the lesson tools have always decided
// this with a regular expression, kept here so that the rule can grow with the markup.
class TChapterPattern {
 public:
  TChapterPattern() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    FCode.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\\."), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr));
    // A null code means the pattern did not compile; the throw surfaces in Execute's catch as a
    // group error.
    if (!FCode) throw std::runtime_error("the chapter-heading pattern does not compile");
    FMatch.reset(pcre2_match_data_create_from_pattern(FCode.get(), nullptr));
  }

  bool Matches(std::string_view AText) const {
    // pcre2_match gives a negative result both for no match and for an error, so either reads as
    // no chapter: "1. Start" matches, "Welcome" does not.
    return pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(AText.data()), AText.size(), 0, 0, FMatch.get(),
                       nullptr) >= 0;
  }

 private:
  struct TCodeFree {
    void operator()(pcre2_code* ACode) const { pcre2_code_free(ACode); }
  };
  struct TMatchFree {
    void operator()(pcre2_match_data* AData) const { pcre2_match_data_free(AData); }
  };
  std::unique_ptr<pcre2_code, TCodeFree> FCode;
  std::unique_ptr<pcre2_match_data, TMatchFree> FMatch;
};

// One per thread: the match data is written by every match.
const TChapterPattern& ChapterPattern() {
  thread_local const TChapterPattern pattern;
  return pattern;
}

// The opening tags of the multi-line blocks, in the order they are tested; every match sets its
// state, so a longer tag listed after a shorter one ("[code_image" after "[code") wins.
struct TOpeningTag {
  std::string_view Tag;
  TState State;
};
// For example "[code_image a.png" matches "[code" first and then "[code_image", so it ends in
// stCodeImage.
constexpr TOpeningTag kOpeningTags[] = {
    {"[block_setup", TState::stBlockSetup}, {"[block_execute", TState::stBlockExecute},
    {"[block_html", TState::stBlockHtml},   {"[html", TState::stHtml},
    {"[code", TState::stCode},              {"[code_image", TState::stCodeImage},
    {"[block_image", TState::stBlockImage}, {"[code_view", TState::stCodeView},
    {"[run_code", TState::stRunCode},
};

// The text after the first blank (all of it when it has none) and before the last "]".
std::string BlockTitle(const std::string& AOpening) {
  // For "[block_execute Run it]" the title is "Run it"; with no blank, "[block_setup]" gives
  // "[block_setup", which CloseBlock replaces.
  const size_t blank = AOpening.find(' ');
  const std::string_view rest = blank == std::string::npos ? std::string_view(AOpening)
                                                           : std::string_view(AOpening).substr(blank + 1);
  return std::string(TrimView(BeforeLast(rest, "]")));
}

// Fills the two "%s" of a template in order, without searching the inserted texts.
std::string FillTwo(std::string_view ATemplate, std::string_view AFirst, std::string_view ASecond) {
  const size_t first = ATemplate.find("%s");
  // The second search starts after the first marker, and the inserted texts are never searched, so
  // a "%s" inside code stays as written.
  const size_t second = ATemplate.find("%s", first + 2);
  std::string result;
  result.reserve(ATemplate.size() + AFirst.size() + ASecond.size());
  result.append(ATemplate.substr(0, first)).append(AFirst);
  result.append(ATemplate.substr(first + 2, second - first - 2)).append(ASecond);
  result.append(ATemplate.substr(second + 2));
  return result;
}

}  // namespace

TLineParser::TLineParser() : FConsole(&std::cout) {}

void TLineParser::Execute(const std::string& AText) {
  // Each group starts clean: no open block, no pending bullets, an empty body, and sub-title
  // numbering back at 1.
  FBuffer.clear();
  FBullet.clear();
  FState = TState::stBase;
  FSubTitleIndex = 0;
  FBody.clear();
  FCurrentBlock.clear();

  const std::vector<std::string_view> lines = SplitLines(AText);
  // An empty group calls no callback at all, not even OnBody.
  if (lines.empty()) return;
  const std::string_view heading = TrimView(lines[0]);
  try {
    DoHeading(heading);
    for (size_t i = 1; i < lines.size(); ++i) {
      // Every line after the heading passes through DropChars with 4, the group's indent, before
      // it is read.
      const std::string_view line = DropChars(lines[i], 4);
      if (FState == TState::stBase) {
        DoBase(line);
      } else {
        DoBlock(line);
      }
    }
  } catch (const std::exception& error) {
    *FConsole << "    * Error - " << FCurrentBlock << "\n";
    // Any failure, such as a missing tag argument or an unreadable [file, skips the group's
    // remaining lines. FCurrentBlock names the last line DoBase took, which is the opening line
    // when a block was open. The body built so far is still delivered.
    foundation::Trace("TLineParser.Execute - " + std::string(error.what()));
  }
  // Bullets still pending at the end are written; a block whose closing "]" never came is not.
  WriteBullets();
  // Only a heading equal to "answer" sends the body to OnAnswer; DoHeading already skipped every
  // heading that merely begins with it.
  if (EqualsI(heading, "answer")) {
    if (OnAnswer) OnAnswer(FBody);
  } else if (OnBody) {
    OnBody(FBody);
  }
}

void TLineParser::DoHeading(std::string_view AHeading) {
  if (StartsWithI(AHeading, "answer")) return;
  const std::string heading(AHeading);
  // A heading without a full stop names the page and adds nothing to the body.
  if (!ChapterPattern().Matches(AHeading)) {
    if (OnMinaTitle) OnMinaTitle(heading);
    return;
  }
  if (OnTitle) OnTitle(heading);
  TTitle& title = TTitle::Obj();
  title.Init(heading);
  TFileName& file = TFileName::Obj();
  // For lesson s1001.03.ac the video name is "03.ch" followed by the title's No2; a heading
  // holding "[video_button" gets "end".
  const std::string video =
      heading.find("[video_button") != std::string::npos ? "end" : file.UnitNo() + ".ch" + title.No2();
  // The heading is non-empty here because it matched a full stop; one beginning with "." reaches
  // OnTitle but gets no body item.
  if (heading[0] == '.') return;
  FBody.append("<li class=\"lefts bold\" id=\"pn").append(title.No()).append("\">").append(title.Text());
  FBody.append("<span class=\"video_button\" level=\"").append(file.Level()).append("\" filename=\"");
  FBody.append(video).append("\"></span></li>").append(kCrLf);
}

void TLineParser::DoBase(std::string_view ALine) {
  FCurrentBlock.assign(ALine);
  if (ALine.substr(0, 2) == "@ ") {
    DoSubTitle(ALine);
    return;
  }
  if (!ALine.empty() && ALine[0] == '*') {
    // Bullet lines wait in FBullet until a later line other than a sub-title arrives, or the group
    // ends; then they become one paragraph.
    FBullet.emplace_back(ALine);
    return;
  }
  WriteBullets();
  if (!ALine.empty() && ALine[0] == '[') {
    // Single-line tags are tried before the block openings; a line starting with "[" that neither
    // recognises becomes an ordinary paragraph.
    if (DoSingleLineTag(ALine)) return;
    TState state = TState::stBase;
    for (const TOpeningTag& tag : kOpeningTags) {
      if (StartsWithI(ALine, tag.Tag)) state = tag.State;
    }
    if (state != TState::stBase) {
      FState = state;
      FBuffer.assign(1, std::string(ALine));
      return;
    }
  }
  if (!IsBlank(ALine)) {
    FBody.append("<p class=\"main_text\">").append(ALine).append("</p>").append(kCrLf);
  } else {
    FBody.append("<br>").append(kCrLf);
  }
}

void TLineParser::DoSubTitle(std::string_view ALine) {
  ++FSubTitleIndex;
  const size_t cut = RFindI(ALine, "[video_button");
  std::string subtitle(TrimView(cut == std::string_view::npos ? ALine : ALine.substr(0, cut)));
  // For "@ Wiring [video_button CH2]" the first "@" of "@ Wiring" is replaced by the text for
  // "@1", and the video name becomes "ch2".
  subtitle = ReplaceFirst(subtitle, "@", TranslateText("@" + std::to_string(FSubTitleIndex), ""));
  std::string video;
  const size_t mark = ALine.find("[video_button");
  if (mark != std::string_view::npos) {
    // 13 is the length of "[video_button", so rest starts right after that word.
    const std::string_view rest = ALine.substr(mark + 13);
    const size_t close = rest.find(']');
    const std::string chapter =
        close == std::string_view::npos ? std::string() : foundation::LowerCase(std::string(TrimView(rest.substr(0, close))));
    video = ReplaceText("<span class=\"video_button\" level=\"@level@\" filename=\"@ch@\"></span>", "@level@",
                        TFileName::Obj().Level());
    video = ReplaceText(video, "@ch@", chapter);
  }
  const std::string filled = "<p class=\"main_text\"><strong>" + subtitle + "</strong>@video_button@</p>";
  FBody.append(ReplaceText(filled, "@video_button@", video)).append(kCrLf);
}

bool TLineParser::DoSingleLineTag(std::string_view ALine) {
  const std::string line(ALine);
  if (StartsWithI(ALine, "[youtube")) {
    const TAttributes attributes(line);
    FBody.append(ReplaceTextI("<div class=\"video_box\"><div class=\"video_comonent\">\r\n"
                              "<iframe width=\"100%\" height=\"100%\" src=\"@url@\" frameborder=\"0\" "
                              "allow=\"autoplay; encrypted-media\" allowfullscreen></iframe>\r\n</div></div>",
                              "@url@", attributes.Required(1)))
        .append(kCrLf);
  } else if (StartsWithI(ALine, "[image")) {
    const TAttributes attributes(line);
    // An [image line with one picture fills a single box, and one with two fills a side-by-side
    // pair; any other count writes nothing, yet the line is still taken.
    if (attributes.Count() == 2) {
      FBody.append("<div class=\"content_image_box\"><img class=\"content_image\" src=\"")
          .append(attributes[1])
          .append("\"></div>")
          .append(kCrLf);
    } else if (attributes.Count() == 3) {
      // Two pictures side by side; the page has always carried a line break after each of them.
      std::string html = ReplaceTextI("<div class=\"content_image_box\"><img src=\"@1@\" style=\"width:49%;\">"
                                      "<img src=\"@2@\" style=\"width:49%;\"></div>",
                                      "@1@", attributes[1]);
      html.append(kCrLf);
      html = ReplaceTextI(html, "@2@", attributes[2]);
      html.append(kCrLf);
      FBody.append(html).append(kCrLf);
    }
  } else if (StartsWithI(ALine, "[video")) {
    const TAttributes attributes(line);
    FBody.append(ReplaceTextI("<div style=\"max-width: 600px;\"><video width=\"100%\" controls>\r\n"
                              "<source id=\"video_src\" type=\"video/webm\" src=\"@url@\"/>\r\n"
                              "Your browser does not support HTML5 video.</video></div>",
                              "@url@", attributes.Required(1)))
        .append(kCrLf);
  } else if (StartsWithI(ALine, "[part")) {
    // Here the whole line is split, so "[part led.png Red LED 2]" gives picture "led.png", title
    // "Red LED" and quantity "2" once its "]" is cut.
    const std::vector<std::string> items = TAttributes::SplitLoose(line);
    if (items.size() < 2) throw EMarkupError("[part needs a picture");
    std::string name;
    for (size_t i = 2; i + 1 < items.size(); ++i) {
      if (i > 2) name += ' ';
      name += items[i];
    }
    FBody.append("<div class=\"part_component\" image=\"").append(items[1]);
    FBody.append("\" title=\"").append(TrimView(name));
    FBody.append("\" qty=\"").append(BeforeLast(items.back(), "]")).append("\"></div>").append(kCrLf);
  } else if (StartsWithI(ALine, "[slide")) {
    const std::string address = TAttributes(line).Required(1);
    FBody.append("<div class=\"slide_component_box\">\r\n<iframe class=\"slide_component\" src=\"")
        .append(address)
        .append("\" frameborder=\"0\"></iframe>\r\n</div>")
        .append(kCrLf);
  } else if (StartsWithI(ALine, "[button")) {
    const TAttributes attributes(line);
    // An unknown name finds an empty template and adds only a line break.
    const std::string& name = attributes.Required(1);
    std::string html = ReplaceTextI(ButtonTemplate(name), "@title@", TranslateText(name, ""));
    for (size_t k = 2; k < attributes.Count(); ++k) {
      // Item k fills "@param{k-1}@": "[button blockcoding 7]" sets @param1@ to "7", since the
      // constructor already dropped the "]".
      html = ReplaceText(html, "@param" + std::to_string(k - 1) + "@", attributes[k]);
    }
    FBody.append(html).append(kCrLf);
  } else if (StartsWithI(ALine, "[file")) {
    const TAttributes attributes(line);
    // The file is read from the lesson's folder and copied in as lines ending in "\r\n"; a read
    // failure ends the group through Execute's catch.
    FBody.append(ReadTextFile(TFileName::Obj().Path() + attributes.Required(1))).append(kCrLf);
  } else {
    return false;
  }
  return true;
}

void TLineParser::DoBlock(std::string_view ALine) {
  // Only a line that trims to a lone "]" closes the block; every other line, blank ones included,
  // belongs to it.
  if (TrimView(ALine) != "]") {
    // Block lines pass through DropChars with 4 again, on top of the indent Execute already
    // removed.
    FBuffer.emplace_back(DropChars(ALine, 4));
    return;
  }
  CloseBlock();
  FState = TState::stBase;
}

void TLineParser::CloseBlock() {
  const std::string opening = std::move(FBuffer[0]);
  FBuffer.erase(FBuffer.begin());
  std::string code;
  for (const std::string& line : FBuffer) code.append(line).append(kCrLf);
  // Lines "a" and "b" give code "a\r\nb\r\n" and codeCut "a\r\nb", without the last line break.
  const std::string codeCut(BeforeLast(code, "\r"));
  TFileName& file = TFileName::Obj();
  std::string html;
  switch (FState) {
    case TState::stBlockSetup:
    case TState::stBlockExecute: {
      const bool setup = FState == TState::stBlockSetup;
      std::string title = BlockTitle(opening);
      // A setup block without its own title, such as "[block_setup]", gets a fixed caption; an
      // execute block keeps whatever BlockTitle gave, even an empty one.
      if (setup && (title.empty() || title == "[block_setup")) title = "Preparing and starting the program";
      html = ReplaceTextI(setup ? "<div id=\"@id@\" style=\"display: none;\">@code@</div>\r\n<p class=\"main_text\">"
                                  "<div class=\"block_setup\" onclick=\"run_code($('#@id@').text())\">@title@</div></p>"
                                : "<div id=\"@id@\" style=\"display: none;\">@code@</div>\r\n<p class=\"main_text\">"
                                  "<div class=\"block_execute\" onclick=\"run_code($('#@id@').text())\">@title@</div></p>",
                          "@title@", title);
      // Each block draws its own id from the page's counter. The lesson's code is filled last, so
      // its text is never searched for the other markers.
      html = ReplaceTextI(html, "@id@", file.SrcID());
      html = ReplaceTextI(html, "@code@", codeCut);
      break;
    }
    case TState::stBlockHtml: {
      // The lines up to and including the first blank line draw the block; the rest is its code.
      std::string part, program;
      bool inCode = false;
      // For lines "<b>Go</b>", "" and "print(1)", the first two draw the block and "print(1)" is
      // its program.
      for (const std::string& line : FBuffer) {
        (inCode ? program : part).append(line).append(kCrLf);
        if (!inCode && IsBlank(line)) inCode = true;
      }
      html = ReplaceTextI("<div id=\"@id@\" style=\"display: none;\">@code@</div>\r\n<div class=\"blockcode\" "
                          "onclick=\"run_code($('#@id@').text())\">@html@</div>",
                          "@id@", file.SrcID());
      html = ReplaceTextI(html, "@code@", program);
      html = ReplaceTextI(html, "@html@", part);
      break;
    }
    case TState::stCodeImage:
    case TState::stBlockImage: {
      html = ReplaceTextI(FState == TState::stCodeImage
                              ? "<div id=\"@id@\" style=\"display: none;\">%s</div>\r\n<img class=\"code_image\" "
                                "src=\"%s\" onclick=\"run_code($('#@id@').text())\">"
                              : "<div id=\"@id@\" style=\"display: none;\">%s</div>\r\n<img class=\"block_image\" "
                                "src=\"%s\" onclick=\"run_code($('#@id@').text())\">",
                          "@id@", file.SrcID());
      // FillTwo puts the full code and the opening line's picture into the two "%s" after the id
      // is set, without searching either text.
      html = FillTwo(html, code, TAttributes(opening).Required(1));
      break;
    }
    case TState::stHtml:
      html = code;
      break;
    case TState::stCode:
      // The editor receives the code with its last line break kept; the button captions come from
      // TranslateText.
      html = ReplaceTextI(
          "<div id=\"@id@\" class=\"editor\">@code@</div>\r\n<div style=\"width: 100%; height: 32px;\">\r\n"
          "<a href=\"javascript:void(0);\" onclick=\"run_editor(@id@)\">\r\n"
          "<div class=\"editor_run_button\"><span class=\"editor_button_text\">@run@</span></div>\r\n</a>\r\n"
          "<a href=\"javascript:void(0);\" onclick=\"run_cmd('Code=Stop')\">\r\n"
          "<div class=\"editor_stop_button\"><span class=\"editor_button_text\">@stop@</span></div>\r\n</a>\r\n</div>",
          "@run@", TranslateText("run", "실행하기"));
      html = ReplaceTextI(html, "@stop@", TranslateText("stop", "멈추기"));
      html = ReplaceTextI(html, "@id@", file.SrcID());
      html = ReplaceTextI(html, "@code@", code);
      break;
    case TState::stCodeView:
      html = ReplaceTextI("<pre style=\"width: 98%;\"><code class=\"python codearea\">@code@</code></pre>", "@code@",
                          codeCut);
      break;
    case TState::stRunCode:
      html = ReplaceTextI("<div id=\"@id@\" style=\"display: none;\">@code@</div>\r\n<pre style=\"width: 98%; "
                          "cursor:pointer;\" onclick=\"run_code($('#@id@').text())\"><code class=\"python "
                          "codearea\">@code@</code></pre>",
                          "@id@", file.SrcID());
      html = ReplaceTextI(html, "@code@", codeCut);
      break;
    case TState::stBase:
      return;
  }
  FBody.append(html).append(kCrLf);
}

void TLineParser::WriteBullets() {
  if (FBullet.empty()) return;
  std::string items;
  // Only the first "*" of each line becomes a bullet sign: "* a" and "* b" give one paragraph
  // holding "• a<br>" and "• b<br>".
  for (const std::string& bullet : FBullet) items.append(ReplaceFirst(bullet, "*", "•")).append("<br>").append(kCrLf);
  FBullet.clear();
  FBody.append("<p class=\"main_text\">").append(items).append("</p>").append(kCrLf);
}

}  // namespace orvex2html
