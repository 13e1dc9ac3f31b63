#include "orvex2html/Converter.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "TraceCapture.h"
#include "foundation/TextFiles.h"
#include "orvex2html/LessonFiles.h"

using namespace orvex2html;
namespace fs = std::filesystem;

namespace {

const std::string P = "<p class=\"main_text\">";

class Converter : public ::testing::Test {
 public:
  void SetUp() override {
    FRoot = (fs::temp_directory_path() / ("orvex2html-conv-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string() +
            "/";
    fs::remove_all(FRoot);
    fs::create_directories(FRoot);
  }
  void TearDown() override { fs::remove_all(FRoot); }

  void Write(const std::string& AName, const std::string& AText) {
    fs::create_directories(fs::path(FRoot + AName).parent_path());
    WriteTextFile(FRoot + AName, AText);
  }
  std::string Read(const std::string& AName) {
    std::string bytes;
    EXPECT_TRUE(foundation::ReadFileBytes(FRoot + AName, bytes)) << AName;
    return bytes;
  }
  bool Exists(const std::string& AName) { return fs::exists(FRoot + AName); }
  // A folder of lessons with its template and translation table.
  void Folder(const std::string& AFolder, const std::string& ACaption) {
    Write(AFolder + "/templete.html", "<html><title>@TITLE@</title>\n<ul>@list@</ul>\n@Body@\n</html>");
    Write(AFolder + "/orvex2html.ini", "[Captions]\nconnect=" + ACaption + "\n");
  }
  std::string Run(const std::vector<std::string>& AArgs) {
    std::ostringstream console;
    RunConverter(AArgs, FRoot, console);
    return console.str();
  }

  std::string FRoot;
};

const std::string kLesson =
    "Blink\n"
    "0. Preface\n"
    "    Hello\n"
    ". Extra part\n"
    "1. First steps\n"
    "    [button connect]\n"
    "Blink twice\n"
    "Answer\n"
    "    42\n";

TEST_F(Converter, FolderModeConvertsEveryLessonWithItsFoldersTable) {
  Folder("English", "Connect");
  Folder("Korean", "연결");
  Write("English/s1001.01.ac", kLesson);
  Write("English/b.AC", "B\n    [button connect]\n");
  Write("English/notes.txt", "Not a lesson\n");
  Write("English/images/led.svg", "<svg/>");
  Write("Korean/k.ac", "K\n    [button connect]\n");

  const std::string console = Run({});

  EXPECT_EQ(console, "orvex2html: " + FRoot + "English/b.AC\norvex2html: " + FRoot + "English/s1001.01.ac\norvex2html: " +
                         FRoot + "Korean/k.ac\n");
  const std::string list =
      "<p><br><b> Extra part</b></p>\r\n<li><a href=\"javascript:fnMove('pn1')\">1. First steps</a></li>\r\n";
  const std::string body =
      "\r\n"
      "<li class=\"lefts bold\" id=\"pn0\">0. Preface<span class=\"video_button\" level=\"starter\" "
      "filename=\"01.ch00\"></span></li>\r\n" + P + "Hello</p>\r\n\r\n"
      "\r\n"
      "<li class=\"lefts bold\" id=\"pn1\">1. First steps<span class=\"video_button\" level=\"starter\" "
      "filename=\"01.ch01\"></span></li>\r\n" + P +
      "<button class=\"btn btn-skyblue\" onclick=\"run_cmd('Code=OrvexCodeConnect')\"><span>Connect</span>"
      "</button></p>\r\n\r\n\r\n"
      "<div id=\"answer\" style=\"display: none;\">" + P + "42</p>\r\n</div>\r\n";
  EXPECT_EQ(Read("English/s1001.01.html"),
            "<html><title>Blink twice</title>\r\n<ul>" + list + "</ul>\r\n" + body + "\r\n</html>\r\n");
  EXPECT_NE(Read("English/b.html").find("<span>Connect</span>"), std::string::npos);
  EXPECT_NE(Read("Korean/k.html").find("<span>연결</span>"), std::string::npos);
  EXPECT_FALSE(Exists("English/notes.html"));

  // ".ac" as the only argument, and more than one argument, mean the same folder mode.
  fs::remove(FRoot + "Korean/k.html");
  EXPECT_EQ(Run({".ac"}), console);
  EXPECT_TRUE(Exists("Korean/k.html"));
  EXPECT_EQ(Run({"a", "b"}), console);
}

TEST_F(Converter, SingleFileModeLoadsNoTableAndTakesAnyExtension) {
  Folder("English", "Connect");
  Write("English/lesson.txt", "T\n    [button connect]\n    [code]\n    ]\n    @ Step\n");
  // A table loaded by an earlier folder run must not leak into a single-file run.
  Run({});
  EXPECT_EQ(Run({FRoot + "English/lesson.txt"}), "orvex2html: " + FRoot + "English/lesson.txt\n");
  const std::string page = Read("English/lesson.html");
  EXPECT_NE(page.find("<title>T</title>"), std::string::npos);
  EXPECT_NE(page.find("<span></span>"), std::string::npos);
  EXPECT_NE(page.find(">실행하기<"), std::string::npos);
  EXPECT_NE(page.find(">멈추기<"), std::string::npos);
  EXPECT_NE(page.find("<strong> Step</strong>"), std::string::npos);
}

TEST_F(Converter, EmptyLessonGivesTheBareTemplate) {
  Folder("E", "x");
  Write("E/empty.ac", "");
  Run({FRoot + "E/empty.ac"});
  EXPECT_EQ(Read("E/empty.html"), "<html><title></title>\r\n<ul></ul>\r\n\r\n</html>\r\n");
}

TEST_F(Converter, FailuresStopTheRunAndKeepThePagesWritten) {
  struct TRow {
    const char* Description;
    std::function<void(Converter&)> Break;
    const char* Message;
  };
  const TRow rows[] = {
      {"a folder without template", [](Converter& C) { fs::remove(C.FRoot + "B/templete.html"); }, "templete.html"},
      {"a folder without translation table", [](Converter& C) { fs::remove(C.FRoot + "B/orvex2html.ini"); },
       "orvex2html.ini"},
      {"a lesson that cannot be read",
       [](Converter& C) { fs::create_symlink(C.FRoot + "nowhere.ac", C.FRoot + "B/0dead.ac"); }, "0dead.ac"},
  };
  for (const TRow& row : rows) {
    fs::remove_all(FRoot);
    for (const char* folder : {"A", "B", "C"}) {
      Folder(folder, "x");
      Write(std::string(folder) + "/l.ac", "L\n");
    }
    row.Break(*this);
    try {
      Run({});
      ADD_FAILURE() << row.Description << ": no error";
    } catch (const EFileError& error) {
      EXPECT_NE(std::string(error.what()).find(row.Message), std::string::npos) << row.Description << ": " << error.what();
    }
    EXPECT_TRUE(Exists("A/l.html")) << row.Description;
    EXPECT_FALSE(Exists("B/l.html")) << row.Description;
    EXPECT_FALSE(Exists("C/l.html")) << row.Description;
  }
}

TEST_F(Converter, SingleFileFailures) {
  Folder("E", "x");
  EXPECT_THROW(Run({FRoot + "E/missing.ac"}), EFileError);
  Write("E/page.html", "P\n    text\n");
  // Converting a file named *.html would replace the lesson by its own page.
  EXPECT_THROW(Run({FRoot + "E/page.html"}), EFileError);
  EXPECT_EQ(Read("E/page.html"), "P\n    text\n");
}

TEST_F(Converter, InvalidUtf8AndAHugeLineConvert) {
  Folder("E", "x");
  std::string lesson = "Bad \xff\xfe title\n    \xc3( text\n    ";
  lesson.append(10 * 1024 * 1024, 'a');
  lesson += "\n    [image ";
  lesson.append(1024 * 1024, 'b');
  lesson += "]\n";
  Write("E/bad.ac", lesson);
  Run({FRoot + "E/bad.ac"});
  const std::string page = Read("E/bad.html");
  EXPECT_NE(page.find("<title>Bad \xEF\xBF\xBD\xEF\xBF\xBD title</title>"), std::string::npos);
  EXPECT_NE(page.find(P + "\xEF\xBF\xBD( text</p>"), std::string::npos);
  EXPECT_GT(page.size(), 11u * 1024 * 1024);
}

TEST_F(Converter, GroupErrorsAreReportedAndTheRunGoesOn) {
  Folder("E", "x");
  Write("E/a.ac", "A\n    one\n    [slide]\n    lost\nB\n    two\n");
  foundation::TTraceCapture trace;
  EXPECT_EQ(Run({}), "orvex2html: " + FRoot + "E/a.ac\n    * Error - [slide]\n");
  const std::string page = Read("E/a.html");
  EXPECT_NE(page.find(P + "one</p>"), std::string::npos);
  EXPECT_EQ(page.find("lost"), std::string::npos);
  EXPECT_NE(page.find(P + "two</p>"), std::string::npos);
  EXPECT_EQ(trace.Matching("TLineParser.Execute - [slide needs argument 1").size(), 1u);
}

// The program itself: its exit status, its error report and its final wait for input.
int RunProgram(const std::string& AArguments, const std::string& AInput, std::string& AOutput) {
  const std::string out = fs::temp_directory_path() / ("orvex2html-out-" + std::to_string(::getpid()));
  const std::string command = std::string("'") + ORVEX2HTML_EXE + "' " + AArguments + " " + AInput + " > '" + out +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  foundation::ReadFileBytes(out, AOutput);
  fs::remove(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Converter, ProgramEndsAtOnceWhenInputIsClosedAndFailsWithAMessage) {
  Folder("E", "x");
  Write("E/a.ac", "A\n    one\n");
  std::string output;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProgram("'" + FRoot + "E/a.ac'", "< /dev/null", output), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(output, "orvex2html: " + FRoot + "E/a.ac\n");
  EXPECT_TRUE(Exists("E/a.html"));

  Write("E/enter.txt", "\n");
  EXPECT_EQ(RunProgram("'" + FRoot + "E/a.ac'", "< '" + FRoot + "E/enter.txt'", output), 0);

  EXPECT_EQ(RunProgram("'" + FRoot + "E/none.ac'", "< /dev/null", output), 1);
  EXPECT_NE(output.find("orvex2html: Error - cannot open " + FRoot + "E/none.ac: No such file or directory"),
            std::string::npos)
      << output;
}

}  // namespace
