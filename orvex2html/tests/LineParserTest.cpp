/*
 * Checks the exact HTML TLineParser writes for groups, and the names TFileName derives from a
 * lesson path. Each parameterized case loads a fixed translation table and makes s1002.07.ac the
 * current lesson. It then runs its input through a fresh TParserRun, which records the parser's
 * events and console. The table and the current file name are per-thread objects the parser reads,
 * so every test sets both before parsing.
 */
#include "orvex2html/LineParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "orvex2html/FileName.h"
#include "orvex2html/LessonFiles.h"
#include "orvex2html/Translation.h"

using namespace orvex2html;

namespace {

// Runs groups through one parser and records its events as "T:", "M:", "B:" and "A:" lines.
class TParserRun {
 public:
  // Each event is prefixed with its kind, so one list shows both kind and order; group errors go
  // to FConsole instead of standard output.
  TParserRun() {
    FParser.SetConsole(FConsole);
    FParser.OnTitle = [this](const std::string& A) { FEvents.push_back("T:" + A); };
    FParser.OnMinaTitle = [this](const std::string& A) { FEvents.push_back("M:" + A); };
    FParser.OnBody = [this](const std::string& A) { FEvents.push_back("B:" + A); };
    FParser.OnAnswer = [this](const std::string& A) { FEvents.push_back("A:" + A); };
  }
  // Events are cleared on each call, but the parser is kept, so block ids go on counting across
  // calls.
  std::vector<std::string> Execute(const std::string& AText) {
    FEvents.clear();
    FParser.Execute(AText);
    return FEvents;
  }
  std::string Console() const { return FConsole.str(); }

 private:
  TLineParser FParser;
  std::ostringstream FConsole;
  std::vector<std::string> FEvents;
};

struct TCase {
  const char* Description;
  std::string Input;
  std::vector<std::string> Events;
  std::string Console;
};

// Lines without '=' (the "[Captions]" line and the sentence) are ignored, and the second connect
// loses to the first. BLOCKCODING matches the button name written in mixed case, the backslash-n
// in the answer value becomes a line break, and the empty @2 value falls back to its default.
const std::string kTable =
    "[Captions]\n"
    "connect=Connect the board\n"
    "BLOCKCODING=Blocks\n"
    "answer=Show\\nanswer\n"
    "run=Run\n"
    "stop=Stop\n"
    "@1=1)\n"
    "@2=\n"
    "no equal sign here\n"
    "connect=second value is ignored\n";

class LineParserCases : public ::testing::TestWithParam<TCase> {
 protected:
  static void SetUpTestSuite() {
    // One folder per test process holds the included file; the lesson named in SetUp lies in it,
    // so [file part.inc] is found next to the lesson.
    FFolder = std::filesystem::temp_directory_path() / ("orvex2html-lp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FFolder);
    WriteTextFile((FFolder / "part.inc").string(), "<b>safety</b>\nsecond line");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(FFolder); }
  void SetUp() override {
    // s1002.07 gives level "starter2" and unit "07", which appear in the video names below; Init
    // also restarts the block ids.
    TFileName::Obj().Init((FFolder / "s1002.07.ac").string());
    TTranslation::Obj().SetText(kTable);
  }
  static std::filesystem::path FFolder;
};
std::filesystem::path LineParserCases::FFolder;

const std::string P = "<p class=\"main_text\">";
// Shared end of each run_code onclick attribute, which passes the text of the hidden source div to
// run_code.
const std::string kRunCodeTail = "').text())\"";

TEST_P(LineParserCases, ProducesExactHtml) {
  const TCase& test = GetParam();
  TParserRun run;
  EXPECT_EQ(run.Execute(test.Input), test.Events) << test.Description;
  EXPECT_EQ(run.Console(), test.Console) << test.Description;
}

// Chapter 3 of unit 07 gets the video name "07.ch03" and the id "pn3", while a [video_button] on
// the heading replaces the name with "end". A heading without a full stop gives an M event and an
// empty body.
INSTANTIATE_TEST_SUITE_P(
    Headings, LineParserCases,
    ::testing::Values(
        TCase{"no lines: no event", "", {}, ""},
        TCase{"a heading without a full stop names the page", "  Blink  \r\n", {"M:Blink", "B:"}, ""},
        TCase{"a chapter heading: contents event and body item with level and video name",
              "3. Sensors\r\n",
              {"T:3. Sensors", "B:<li class=\"lefts bold\" id=\"pn3\">3. Sensors<span class=\"video_button\" "
                               "level=\"starter2\" filename=\"07.ch03\"></span></li>\r\n"},
              ""},
        TCase{"a chapter heading with a video button uses the video 'end' and cuts the text at '['",
              "12. Loops [video_button]\r\n",
              {"T:12. Loops [video_button]", "B:<li class=\"lefts bold\" id=\"pn12\">12. Loops<span "
                                             "class=\"video_button\" level=\"starter2\" filename=\"end\"></span></li>\r\n"},
              ""},
        TCase{"chapter 0 still writes its body item",
              "0. Preface\r\n",
              {"T:0. Preface", "B:<li class=\"lefts bold\" id=\"pn0\">0. Preface<span class=\"video_button\" "
                               "level=\"starter2\" filename=\"07.ch00\"></span></li>\r\n"},
              ""},
        TCase{"a heading that begins with '.' writes no body item", ". Extras\r\n", {"T:. Extras", "B:"}, ""},
        TCase{"an answer group", "Answer\r\n    x\r\n", {"A:" + P + "x</p>\r\n"}, ""},
        TCase{"a heading that only begins with answer writes nothing for itself but is a body",
              "answers. more\r\n    x\r\n", {"B:" + P + "x</p>\r\n"}, ""}));

// Body lines lose their first four characters whatever they are, so a two-blank indent also eats
// two letters: "  Hello" becomes "llo". Bullet lines gather into one paragraph, which is flushed
// before the next plain line or at the group's end, and a subtitle is written ahead of pending
// bullets. Subtitle numbers come from the keys @1, @2 and so on, and an empty or missing value
// leaves no number.
INSTANTIATE_TEST_SUITE_P(
    BaseLines, LineParserCases,
    ::testing::Values(
        TCase{"an empty body line", "Intro\r\n\r\n", {"M:Intro", "B:<br>\r\n"}, ""},
        TCase{"a blank body line", "Intro\r\n      \r\n", {"M:Intro", "B:<br>\r\n"}, ""},
        TCase{"a plain line is written unescaped", "Intro\r\n    a <b>b</b> & c\r\n",
              {"M:Intro", "B:" + P + "a <b>b</b> & c</p>\r\n"}, ""},
        TCase{"two leading blanks lose two visible characters", "Intro\r\n  Hello\r\n",
              {"M:Intro", "B:" + P + "llo</p>\r\n"}, ""},
        TCase{"the first four characters are characters, not bytes", "Intro\r\n  가나다라\r\n",
              {"M:Intro", "B:" + P + "다라</p>\r\n"}, ""},
        TCase{"an unknown tag is a paragraph", "Intro\r\n    [unknown x]\r\n",
              {"M:Intro", "B:" + P + "[unknown x]</p>\r\n"}, ""},
        TCase{"bullets are written before the next plain line",
              "Intro\r\n    * a\r\n    * b\r\n    * c\r\n    after\r\n",
              {"M:Intro", "B:" + P + "• a<br>\r\n• b<br>\r\n• c<br>\r\n</p>\r\n" + P + "after</p>\r\n"}, ""},
        TCase{"bullets at the end of the group are written at the end", "Intro\r\n    before\r\n    ** a*\r\n",
              {"M:Intro", "B:" + P + "before</p>\r\n" + P + "•* a*<br>\r\n</p>\r\n"}, ""},
        TCase{"a subtitle after pending bullets comes first",
              "Intro\r\n    * a\r\n    @ Step\r\n",
              {"M:Intro", "B:" + P + "<strong>1) Step</strong></p>\r\n" + P + "• a<br>\r\n</p>\r\n"}, ""},
        TCase{"subtitles count per group, an empty translation drops the '@', a video button adds a span",
              "Intro\r\n    @ First\r\n    @ Second [video_button CH02 ]\r\n    @ Third @ x\r\n",
              {"M:Intro", "B:" + P + "<strong>1) First</strong></p>\r\n" + P +
                              "<strong> Second</strong><span class=\"video_button\" level=\"starter2\" "
                              "filename=\"ch02\"></span></p>\r\n" +
                              P + "<strong> Third @ x</strong></p>\r\n"},
              ""}));

// Two pictures share the width at 49% each, and none or three write nothing. Part fields are split
// at blanks unless quoted: the first is the picture, the last the quantity, and the words between
// form the name, with runs of blanks made single. An unknown button name draws no button.
INSTANTIATE_TEST_SUITE_P(
    SingleLineTags, LineParserCases,
    ::testing::Values(
        TCase{"youtube", "H\r\n    [youtube https://www.youtube.com/embed/abc]\r\n",
              {"M:H", "B:<div class=\"video_box\"><div class=\"video_comonent\">\r\n<iframe width=\"100%\" "
                      "height=\"100%\" src=\"https://www.youtube.com/embed/abc\" frameborder=\"0\" allow=\"autoplay; "
                      "encrypted-media\" allowfullscreen></iframe>\r\n</div></div>\r\n"},
              ""},
        TCase{"one picture, tag in capitals", "H\r\n    [IMAGE images/led.svg]\r\n",
              {"M:H", "B:<div class=\"content_image_box\"><img class=\"content_image\" "
                      "src=\"images/led.svg\"></div>\r\n"},
              ""},
        TCase{"two pictures, each followed by a line break",
              "H\r\n    [image a.png \"b c.png\"]\r\n",
              {"M:H", "B:<div class=\"content_image_box\"><img src=\"a.png\" style=\"width:49%;\"><img src=\"b c.png\" "
                      "style=\"width:49%;\"></div>\r\n\r\n\r\n"},
              ""},
        TCase{"no picture or three pictures write nothing and are no error",
              "H\r\n    [image]\r\n    [image a b c]\r\n", {"M:H", "B:"}, ""},
        TCase{"video, and a video button line read as video",
              "H\r\n    [video clip.webm]\r\n    [video_button other.webm]\r\n",
              {"M:H", "B:<div style=\"max-width: 600px;\"><video width=\"100%\" controls>\r\n<source id=\"video_src\" "
                      "type=\"video/webm\" src=\"clip.webm\"/>\r\nYour browser does not support HTML5 video.</video></div>\r\n"
                      "<div style=\"max-width: 600px;\"><video width=\"100%\" controls>\r\n<source id=\"video_src\" "
                      "type=\"video/webm\" src=\"other.webm\"/>\r\nYour browser does not support HTML5 video.</video></div>\r\n"},
              ""},
        TCase{"parts: name words, no name, only a picture, quoted fields",
              "H\r\n    [part  led.png   Red  LED 2]\r\n    [part led.png 2]\r\n    [part led.png]\r\n"
              "    [part \"my pic.png\" \"Jumper wire\" 10]\r\n",
              {"M:H", "B:<div class=\"part_component\" image=\"led.png\" title=\"Red LED\" qty=\"2\"></div>\r\n"
                      "<div class=\"part_component\" image=\"led.png\" title=\"\" qty=\"2\"></div>\r\n"
                      "<div class=\"part_component\" image=\"led.png]\" title=\"\" qty=\"led.png\"></div>\r\n"
                      "<div class=\"part_component\" image=\"my pic.png\" title=\"Jumper wire\" qty=\"10\"></div>\r\n"},
              ""},
        TCase{"slide", "H\r\n    [slide slides/blink.html]\r\n",
              {"M:H", "B:<div class=\"slide_component_box\">\r\n<iframe class=\"slide_component\" "
                      "src=\"slides/blink.html\" frameborder=\"0\"></iframe>\r\n</div>\r\n"},
              ""},
        TCase{"buttons: caption from the table, names without case, parameters, unknown name",
              "H\r\n    [button connect]\r\n    [button BlockCoding blink_blocks]\r\n    [button answer]\r\n"
              "    [button nope x]\r\n",
              {"M:H", "B:" + P + "<button class=\"btn btn-skyblue\" onclick=\"run_cmd('Code=OrvexCodeConnect')\"><span>"
                                 "Connect the board</span></button></p>\r\n" +
                          P + "<button class=\"button btn-green\" onclick=\"run_cmd('Code=BlockCoding/ID=blink_blocks')\">"
                              "<span>Blocks</span></button></p>\r\n" +
                          P + "<button class=\"button btn-primary\" onclick=\"answer.style.display=(answer.style.display"
                              "=='none')?'block':'none';\"><span>Show\r\nanswer</span></button></p>\r\n\r\n"},
              ""},
        TCase{"an included file, line by line", "H\r\n    [file part.inc]\r\n",
              {"M:H", "B:<b>safety</b>\r\nsecond line\r\n\r\n"}, ""}));

// Editor buttons written after each [code] block: run passes the editor's id to run_editor and
// stop sends Code=Stop, with captions from the run and stop keys.
const std::string kCodeButtons =
    "<div style=\"width: 100%; height: 32px;\">\r\n<a href=\"javascript:void(0);\" onclick=\"run_editor(src_1)\">\r\n"
    "<div class=\"editor_run_button\"><span class=\"editor_button_text\">Run</span></div>\r\n</a>\r\n"
    "<a href=\"javascript:void(0);\" onclick=\"run_cmd('Code=Stop')\">\r\n<div class=\"editor_stop_button\"><span "
    "class=\"editor_button_text\">Stop</span></div>\r\n</a>\r\n</div>\r\n";

// Each block runs from its tag line to a line holding "]", and its code lines lose their extra
// indent. Blocks that run code get the ids src_1, src_2 and so on in page order, while [html] and
// [code_view] take none, so the following [code] is src_1. A block still open when the group ends
// writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Blocks, LineParserCases,
    ::testing::Values(
        TCase{"setup block with a caption",
              "H\r\n    [block_setup  Start the LED ]\r\n        from machine import Pin\r\n        led = Pin(2, Pin.OUT)\r\n"
              "    ]\r\n",
              {"M:H", "B:<div id=\"src_1\" style=\"display: none;\">from machine import Pin\r\nled = Pin(2, Pin.OUT)</div>"
                      "\r\n" + P + "<div class=\"block_setup\" onclick=\"run_code($('#src_1" + kRunCodeTail +
                          ">Start the LED</div></p>\r\n"},
              ""},
        TCase{"blocks without caption: setup gets its default, execute shows its tag",
              "H\r\n    [block_setup]\r\n        a\r\n    ]\r\n    [block_execute]\r\n        b\r\n    ]\r\n",
              {"M:H", "B:<div id=\"src_1\" style=\"display: none;\">a</div>\r\n" + P +
                          "<div class=\"block_setup\" onclick=\"run_code($('#src_1" + kRunCodeTail +
                          ">Preparing and starting the program</div></p>\r\n"
                          "<div id=\"src_2\" style=\"display: none;\">b</div>\r\n" + P +
                          "<div class=\"block_execute\" onclick=\"run_code($('#src_2" + kRunCodeTail +
                          ">[block_execute</div></p>\r\n"},
              ""},
        TCase{"html block: lines through the first blank line draw it, the rest is its code",
              "H\r\n    [block_html]\r\n        <b>On</b>\r\n        \r\n        led.on()\r\n\r\n        led.off()\r\n    ]\r\n",
              {"M:H", "B:<div id=\"src_1\" style=\"display: none;\">led.on()\r\n\r\nled.off()\r\n</div>\r\n<div "
                      "class=\"blockcode\" onclick=\"run_code($('#src_1" + kRunCodeTail + "><b>On</b>\r\n\r\n</div>\r\n"},
              ""},
        TCase{"code image beats code; its code keeps the last line break",
              "H\r\n    [code_image images/led.svg]\r\n        led.on()\r\n    ]\r\n",
              {"M:H", "B:<div id=\"src_1\" style=\"display: none;\">led.on()\r\n</div>\r\n<img class=\"code_image\" "
                      "src=\"images/led.svg\" onclick=\"run_code($('#src_1" + kRunCodeTail + ">\r\n"},
              ""},
        TCase{"block image", "H\r\n    [block_image b.svg]\r\n        x = 1\r\n    ]\r\n",
              {"M:H", "B:<div id=\"src_1\" style=\"display: none;\">x = 1\r\n</div>\r\n<img class=\"block_image\" "
                      "src=\"b.svg\" onclick=\"run_code($('#src_1" + kRunCodeTail + ">\r\n"},
              ""},
        TCase{"raw html draws no id; code view draws none either; the editor gets src_1",
              "H\r\n    [html]\r\n        <hr>\r\n    ]\r\n    [code_view]\r\n        print(1)\r\n        print(2)\r\n"
              "    ]\r\n    [code]\r\n        print(@id@)\r\n    ]\r\n",
              {"M:H", "B:<hr>\r\n\r\n<pre style=\"width: 98%;\"><code class=\"python codearea\">print(1)\r\nprint(2)</code>"
                      "</pre>\r\n<div id=\"src_1\" class=\"editor\">print(@id@)\r\n</div>\r\n" + kCodeButtons},
              ""},
        TCase{"run code shows the code twice and keeps placeholders in the code",
              "H\r\n    [run_code]\r\n        print('@ID@')\r\n    ]\r\n",
              {"M:H", "B:<div id=\"src_1\" style=\"display: none;\">print('@ID@')</div>\r\n<pre style=\"width: 98%; "
                      "cursor:pointer;\" onclick=\"run_code($('#src_1" + kRunCodeTail +
                          "><code class=\"python codearea\">print('@ID@')</code></pre>\r\n"},
              ""},
        TCase{"a block still open at the end of the group is dropped",
              "H\r\n    before\r\n    [code]\r\n        x\r\n", {"M:H", "B:" + P + "before</p>\r\n"}, ""}));

// A tag that needs an argument and lacks one ends its group: the HTML before it is still sent, the
// lines after it are dropped, and the console names the tag as written. In an answer group the
// partial HTML goes to the answer event.
INSTANTIATE_TEST_SUITE_P(
    Errors, LineParserCases,
    ::testing::Values(
        TCase{"a tag without its argument ends the group with the HTML so far",
              "H\r\n    before\r\n    [youtube]\r\n    after\r\n", {"M:H", "B:" + P + "before</p>\r\n"},
              "    * Error - [youtube]\n"},
        TCase{"each argument-taking tag fails without its argument",
              "H\r\n    [slide]\r\n", {"M:H", "B:"}, "    * Error - [slide]\n"},
        TCase{"video", "H\r\n    [video]\r\n", {"M:H", "B:"}, "    * Error - [video]\n"},
        TCase{"button", "H\r\n    [button]\r\n", {"M:H", "B:"}, "    * Error - [button]\n"},
        TCase{"part", "H\r\n    [part]\r\n", {"M:H", "B:"}, "    * Error - [part]\n"},
        TCase{"file", "H\r\n    [file]\r\n", {"M:H", "B:"}, "    * Error - [file]\n"},
        TCase{"a missing included file", "Answer\r\n    x\r\n    [file missing.inc]\r\n    y\r\n",
              {"A:" + P + "x</p>\r\n"}, "    * Error - [file missing.inc]\n"},
        TCase{"an image block without its picture is reported with its opening line",
              "H\r\n    [code_image]\r\n        x\r\n    ]\r\n    after\r\n", {"M:H", "B:"},
              "    * Error - [code_image]\n"}));

TEST(LineParser, IdsCountPerPageAndRestartWithTheNextLesson) {
  TTranslation::Obj().SetText("");
  TFileName::Obj().Init("/x/a.ac");
  TParserRun run;
  const std::string group = "H\r\n    [run_code]\r\n        x\r\n    ]\r\n";
  // Index 1 skips the M:H event; the second call on the same lesson continues with src_2.
  EXPECT_NE(run.Execute(group)[1].find("id=\"src_1\""), std::string::npos);
  EXPECT_NE(run.Execute(group)[1].find("id=\"src_2\""), std::string::npos);
  TFileName::Obj().Init("/x/b.ac");
  // Init for another lesson starts the ids again at src_1.
  EXPECT_NE(run.Execute(group)[1].find("id=\"src_1\""), std::string::npos);
}

TEST(LineParser, WithoutTranslationsCaptionsTakeTheirDefaults) {
  // The empty text clears the table left by other tests, so every caption takes its default.
  TTranslation::Obj().SetText("");
  TFileName::Obj().Init("/x/a.ac");
  TParserRun run;
  const auto events = run.Execute("H\r\n    [button connect]\r\n    [code]\r\n    ]\r\n    @ Sub\r\n");
  // Only the M and B events, since the whole group is one body.
  ASSERT_EQ(events.size(), 2u);
  // The connect caption has an empty default, the run and stop captions have built-in ones, and
  // the subtitle gets no number.
  EXPECT_NE(events[1].find("<span></span>"), std::string::npos);
  EXPECT_NE(events[1].find(">실행하기<"), std::string::npos);
  EXPECT_NE(events[1].find(">멈추기<"), std::string::npos);
  EXPECT_NE(events[1].find("<strong> Sub</strong>"), std::string::npos);
}

TEST(FileName, DerivedNames) {
  struct TRow {
    const char* Description;
    const char* File;
    const char* Path;
    const char* Html;
    const char* Level;
    const char* UnitNo;
  };
  // Level follows the lesson prefix (s1001 starter, s1002 starter2, s1013 app, s1005 app2), and
  // s100.x still gives starter; any other name gives its part before the first dot. The unit is
  // the part after the first dot up to the next one, or empty. Html replaces the last extension of
  // the file name, or appends .html when the name has none.
  const TRow rows[] = {
      {"starter list", "/c/OrvexCode/English/s1001.03.ac", "/c/OrvexCode/English/", "/c/OrvexCode/English/s1001.03.html",
       "starter", "03"},
      {"starter2", "/c/s1002.07.ac", "/c/", "/c/s1002.07.html", "starter2", "07"},
      {"app list", "/c/s1013.1.ac", "/c/", "/c/s1013.1.html", "app", "1"},
      {"app2", "/c/s1005.ac", "/c/", "/c/s1005.html", "app2", "ac"},
      {"a shorter name matches by substring", "/c/s100.x.ac", "/c/", "/c/s100.x.html", "starter", "x"},
      {"other names stay", "/c/blink.AC", "/c/", "/c/blink.html", "blink", "AC"},
      {"a bare file name has no folder", "lesson.ac", "", "lesson.html", "lesson", "ac"},
      {"a dot in a folder name is no extension", "/c/v1.2/lesson", "/c/v1.2/", "/c/v1.2/lesson.html", "lesson", ""},
  };
  for (const TRow& row : rows) {
    // The same per-thread object serves every row, and each Init replaces all the derived names.
    TFileName& file = TFileName::Obj();
    file.Init(row.File);
    EXPECT_EQ(file.Path(), row.Path) << row.Description;
    EXPECT_EQ(file.Html(), row.Html) << row.Description;
    EXPECT_EQ(file.Level(), row.Level) << row.Description;
    EXPECT_EQ(file.UnitNo(), row.UnitNo) << row.Description;
  }
}

}  // namespace
