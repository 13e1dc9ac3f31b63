/*
 * Drives RunConverter end to end on throwaway folder trees and checks the console lines, the
 * written pages and the errors it throws. Each test builds lesson folders under its own root with
 * Folder and Write, then calls Run, or the built program through a shell, and reads the pages
 * back. With no argument the converter walks every folder below the root; a single path argument
 * converts one file. The process-based tests observe the exit status, the final wait for input,
 * reads that could hang on pipes, and folders the user may not list.
 */
#include "orvex2html/Converter.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "RunAsUser.h"
#include "TraceCapture.h"
#include "foundation/TextFiles.h"
#include "orvex2html/LessonFiles.h"

using namespace orvex2html;
namespace fs = std::filesystem;

namespace {

// Opening tag of every body paragraph in the expected pages.
const std::string P = "<p class=\"main_text\">";

class Converter : public ::testing::Test {
 public:
  // The root combines the process id with the test's name, so concurrent test processes and the
  // tests of one process never share a tree. Leftovers of an aborted run are removed first. The
  // trailing slash is kept because every path is built by appending a name to FRoot.
  void SetUp() override {
    FRoot = (fs::temp_directory_path() / ("orvex2html-conv-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string() +
            "/";
    fs::remove_all(FRoot);
    fs::create_directories(FRoot);
  }
  void TearDown() override { fs::remove_all(FRoot); }

  // The parent folders are created first, so a nested name such as "English/images/led.svg" can be
  // written in one call.
  void Write(const std::string& AName, const std::string& AText) {
    fs::create_directories(fs::path(FRoot + AName).parent_path());
    WriteTextFile(FRoot + AName, AText);
  }
  // An unreadable file is recorded as a failure of the current test, naming the file, and the test
  // goes on with the returned bytes.
  std::string Read(const std::string& AName) {
    std::string bytes;
    EXPECT_TRUE(foundation::ReadFileBytes(FRoot + AName, bytes)) << AName;
    return bytes;
  }
  bool Exists(const std::string& AName) { return fs::exists(FRoot + AName); }
  // A folder of lessons with its template and translation table.
  void Folder(const std::string& AFolder, const std::string& ACaption) {
    // The placeholders differ in case (@TITLE@, @list@, @Body@), and the expected pages show each
    // one replaced, so the converter matches them without regard to case. Lines end in LF here and
    // in CR LF in the pages.
    Write(AFolder + "/templete.html", "<html><title>@TITLE@</title>\n<ul>@list@</ul>\n@Body@\n</html>");
    // The "[Captions]" line has no '=' and is ignored by the table; only connect gets a caption,
    // so every other caption falls back to its default.
    Write(AFolder + "/orvex2html.ini", "[Captions]\nconnect=" + ACaption + "\n");
  }
  // FRoot is passed as the program's folder, so folder mode converts the test's tree, and the
  // console goes to a string instead of standard output.
  std::string Run(const std::vector<std::string>& AArgs) {
    std::ostringstream console;
    RunConverter(AArgs, FRoot, console);
    return console.str();
  }

  std::string FRoot;
};

// Six groups: "Blink" and "Blink twice" name the page, and the later one becomes the title. "0.
// Preface" and "1. First steps" are chapters. ". Extra part" only enters the contents list, and
// "Answer" fills the hidden answer div.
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

// Lessons are found by extension without regard to case (b.AC). Other files, and sub-folders
// without lessons, give no page, and each folder's own table supplies its captions.
TEST_F(Converter, FolderModeConvertsEveryLessonWithItsFoldersTable) {
  Folder("English", "Connect");
  Folder("Korean", "연결");
  Write("English/s1001.01.ac", kLesson);
  Write("English/b.AC", "B\n    [button connect]\n");
  Write("English/notes.txt", "Not a lesson\n");
  Write("English/images/led.svg", "<svg/>");
  Write("Korean/k.ac", "K\n    [button connect]\n");

  const std::string console = Run({});

  // Lessons are announced in name order: b.AC before s1001.01.ac, and English before Korean.
  EXPECT_EQ(console, "orvex2html: " + FRoot + "English/b.AC\norvex2html: " + FRoot + "English/s1001.01.ac\norvex2html: " +
                         FRoot + "Korean/k.ac\n");
  const std::string list =
      "<p><br><b> Extra part</b></p>\r\n<li><a href=\"javascript:fnMove('pn1')\">1. First steps</a></li>\r\n";
  // A worked name: s1001.01 gives level "starter" and unit "01", so chapter 0 gets the video file
  // "01.ch00" and chapter 1 gets "01.ch01". Each chapter item gets an id pnN, which the contents
  // links pass to fnMove.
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
  // k.html was removed, so this run must write it again rather than find the first run's page.
  EXPECT_EQ(Run({".ac"}), console);
  EXPECT_TRUE(Exists("Korean/k.html"));
  EXPECT_EQ(Run({"a", "b"}), console);
}

TEST_F(Converter, SingleFileModeLoadsNoTableAndTakesAnyExtension) {
  Folder("English", "Connect");
  Write("English/lesson.txt", "T\n    [button connect]\n    [code]\n    ]\n    @ Step\n");
  // A table loaded by an earlier folder run must not leak into a single-file run.
  Run({});
  // Without a table the connect caption is empty, the run and stop captions take their built-in
  // defaults, and the subtitle gets no number. The .txt extension is converted all the same.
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
  // Every template line ends in CR LF in the page, a final CR LF is added, and the empty @Body@
  // line is kept as an empty line.
  EXPECT_EQ(Read("E/empty.html"), "<html><title></title>\r\n<ul></ul>\r\n\r\n</html>\r\n");
}

// Pages are written over in place: a shorter page leaves nothing of the longer one behind, and the
// file keeps its mode; a template changed between runs is read afresh.
TEST_F(Converter, RewritingPages) {
  Folder("E", "x");
  // A page of over 5000 bytes, so the later short page shows whether the file was cut to its new
  // length.
  Write("E/a.ac", "A\n    " + std::string(5000, 'a') + "\n");
  Run({});
  // A mode unlike the default one; it is checked after the rewrite to show the file was written in
  // place rather than created anew.
  fs::permissions(FRoot + "E/a.html", fs::perms::owner_read | fs::perms::owner_write);
  Write("E/a.ac", "B\n    b\n");
  Run({});
  EXPECT_EQ(Read("E/a.html"), "<html><title>B</title>\r\n<ul></ul>\r\n" + P + "b</p>\r\n\r\n\r\n</html>\r\n");
  EXPECT_EQ(fs::status(FRoot + "E/a.html").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // A lower-case placeholder with no title or list: the page holds only the body, which shows the
  // template is read again on each run.
  Write("E/templete.html", "<x>@body@</x>");
  Run({});
  EXPECT_EQ(Read("E/a.html"), "<x>" + P + "b</p>\r\n\r\n</x>\r\n");
}

TEST_F(Converter, FailuresStopTheRunAndKeepThePagesWritten) {
  struct TRow {
    const char* Description;
    std::function<void(Converter&)> Break;
    const char* Message;
  };
  // Each row breaks folder B in one way, and the thrown EFileError must name the broken file. The
  // dangling symlink is named 0dead.ac so that it sorts before l.ac and fails before B's only
  // lesson is written.
  const TRow rows[] = {
      {"a folder without template", [](Converter& C) { fs::remove(C.FRoot + "B/templete.html"); }, "templete.html"},
      {"a folder without translation table", [](Converter& C) { fs::remove(C.FRoot + "B/orvex2html.ini"); },
       "orvex2html.ini"},
      {"a lesson that cannot be read",
       [](Converter& C) { fs::create_symlink(C.FRoot + "nowhere.ac", C.FRoot + "B/0dead.ac"); }, "0dead.ac"},
  };
  for (const TRow& row : rows) {
    // Each row starts from a fresh tree, since one row's break (a removed file or a symlink) would
    // spoil the next row.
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
    // A's page is written before B fails, while B's lesson and all of C stay unconverted, so a
    // failure stops the walk at its folder.
    EXPECT_TRUE(Exists("A/l.html")) << row.Description;
    EXPECT_FALSE(Exists("B/l.html")) << row.Description;
    EXPECT_FALSE(Exists("C/l.html")) << row.Description;
  }
}

// Folders convert on several threads, but the console and the pages follow the walk: a failure deep
// in a long run stops the pages at the same folder however far the other threads got.
TEST_F(Converter, ManyFoldersKeepTheWalksOrderAndAFailureStopsThePagesThere) {
  // Sixty folders, f00 to f59; the template of f37 is removed below.
  constexpr int kFolders = 60, kBroken = 37;
  std::string expected;
  for (int i = 0; i < kFolders; ++i) {
    char name[8];
    // Zero-padding makes the names sort in numeric order, and "f59" with its terminator fits the
    // 8-byte buffer.
    std::snprintf(name, sizeof name, "f%02d", i);
    Folder(name, "x");
    for (const char* lesson : {"a.ac", "b.ac"}) {
      Write(std::string(name) + "/" + lesson, std::string("T") + name + "\n    body\n");
      // The expected lines run through both lessons of f37, and the last one is cut off below,
      // since only a.ac of the broken folder is announced.
      if (i <= kBroken) expected += "orvex2html: " + FRoot + name + "/" + lesson + "\n";
    }
  }
  // The run is wrapped in a lambda so the console text can still be returned after EXPECT_THROW
  // has caught the error.
  const std::string whole = [&] {
    fs::remove(FRoot + "f37/templete.html");
    std::ostringstream console;
    EXPECT_THROW(RunConverter({}, FRoot, console), EFileError);
    return console.str();
  }();
  // The broken folder's first lesson is announced, then the run stops.
  EXPECT_EQ(whole, expected.substr(0, expected.rfind("orvex2html: ")));
  for (int i = 0; i < kFolders; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "f%02d", i);
    // b.html marks a finished folder: folders before f37 have it, and f37 and every later folder
    // do not, whatever the other threads reached.
    EXPECT_EQ(Exists(std::string(name) + "/b.html"), i < kBroken) << name;
  }
}

TEST_F(Converter, SingleFileFailures) {
  Folder("E", "x");
  // A missing lesson in single-file mode throws instead of being skipped.
  EXPECT_THROW(Run({FRoot + "E/missing.ac"}), EFileError);
  Write("E/page.html", "P\n    text\n");
  // Converting a file named *.html would replace the lesson by its own page.
  EXPECT_THROW(Run({FRoot + "E/page.html"}), EFileError);
  // The lesson text is unchanged, so the refusal comes before any page is written.
  EXPECT_EQ(Read("E/page.html"), "P\n    text\n");
}

TEST_F(Converter, InvalidUtf8AndAHugeLineConvert) {
  Folder("E", "x");
  // The title holds two invalid bytes, and the body holds a lead byte followed by '('; then come a
  // 10 MiB body line and a 1 MiB picture name.
  std::string lesson = "Bad \xff\xfe title\n    \xc3( text\n    ";
  lesson.append(10 * 1024 * 1024, 'a');
  lesson += "\n    [image ";
  lesson.append(1024 * 1024, 'b');
  lesson += "]\n";
  Write("E/bad.ac", lesson);
  Run({FRoot + "E/bad.ac"});
  const std::string page = Read("E/bad.html");
  // Each invalid byte is expected as the three-byte replacement sequence, and so is the lead byte
  // whose continuation is missing; the bytes around them stay as they were.
  EXPECT_NE(page.find("<title>Bad \xEF\xBF\xBD\xEF\xBF\xBD title</title>"), std::string::npos);
  EXPECT_NE(page.find(P + "\xEF\xBF\xBD( text</p>"), std::string::npos);
  // Both the long line and the long picture name must reach the page, which then exceeds 11 MiB.
  EXPECT_GT(page.size(), 11u * 1024 * 1024);
}

TEST_F(Converter, GroupErrorsAreReportedAndTheRunGoesOn) {
  Folder("E", "x");
  // Group A fails at [slide], which lacks its argument: its earlier HTML is kept, its later line
  // is lost, and group B converts normally.
  Write("E/a.ac", "A\n    one\n    [slide]\n    lost\nB\n    two\n");
  foundation::TTraceCapture trace;
  EXPECT_EQ(Run({}), "orvex2html: " + FRoot + "E/a.ac\n    * Error - [slide]\n");
  const std::string page = Read("E/a.html");
  EXPECT_NE(page.find(P + "one</p>"), std::string::npos);
  EXPECT_EQ(page.find("lost"), std::string::npos);
  EXPECT_NE(page.find(P + "two</p>"), std::string::npos);
  // The console shows only the failing tag, while the trace records the parser's reason exactly
  // once.
  EXPECT_EQ(trace.Matching("TLineParser.Execute - [slide needs argument 1").size(), 1u);
}

// The program itself: its exit status, its error report and its final wait for input.
int RunProgram(const std::string& AArguments, const std::string& AInput, std::string& AOutput) {
  // Output and error share one file per test process, which is read back and removed after the
  // run.
  const std::string out = fs::temp_directory_path() / ("orvex2html-out-" + std::to_string(::getpid()));
  const std::string command = std::string("'") + ORVEX2HTML_EXE + "' " + AArguments + " " + AInput + " > '" + out +
                              "' 2>&1";
  // std::system runs the line through the shell, so the arguments and the input redirection arrive
  // already quoted by the caller.
  const int status = std::system(command.c_str());
  foundation::ReadFileBytes(out, AOutput);
  fs::remove(out);
  // A program ended by a signal gives -1, which matches no expected status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Converter, ProgramEndsAtOnceWhenInputIsClosedAndFailsWithAMessage) {
  Folder("E", "x");
  Write("E/a.ac", "A\n    one\n");
  std::string output;
  const auto started = std::chrono::steady_clock::now();
  // With input from /dev/null the final getline ends at once, and the 20 s bound catches a run
  // that keeps waiting.
  EXPECT_EQ(RunProgram("'" + FRoot + "E/a.ac'", "< /dev/null", output), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(output, "orvex2html: " + FRoot + "E/a.ac\n");
  EXPECT_TRUE(Exists("E/a.html"));

  Write("E/enter.txt", "\n");
  // A line of input also ends the wait, with status 0.
  EXPECT_EQ(RunProgram("'" + FRoot + "E/a.ac'", "< '" + FRoot + "E/enter.txt'", output), 0);

  // A missing single file gives status 1 and the error report on standard error, which is read
  // here together with standard output.
  EXPECT_EQ(RunProgram("'" + FRoot + "E/none.ac'", "< /dev/null", output), 1);
  EXPECT_NE(output.find("orvex2html: Error - cannot open " + FRoot + "E/none.ac: No such file or directory"),
            std::string::npos)
      << output;
}

// The program copied to the root of the test's tree, so that its folder mode converts that tree; it
// is stopped after 20 s, so a run that hangs shows as exit status 124. The trace goes to standard
// error, and its log file into the tree.
int RunCopiedProgram(const std::string& ARoot, const std::string& AArguments, std::string& AOutput,
                     std::string& AErrors) {
  // The copy lives at the root of the tree, and it is copied only once, since copy_file fails on
  // an existing target.
  const std::string exe = ARoot + "orvex2html";
  if (!fs::exists(exe)) fs::copy_file(ORVEX2HTML_EXE, exe);
  const std::string out = ARoot + "stdout.txt", err = ARoot + "stderr.txt";
  // Input comes from /dev/null so that the program's final wait for input never holds the run.
  const std::string command = "ORVEX_TRACE=stderr XDG_STATE_HOME='" + ARoot + "state' timeout 20 '" + exe + "' " +
                              AArguments + " < /dev/null > '" + out + "' 2> '" + err + "'";
  const int status = std::system(command.c_str());
  AOutput.clear();
  AErrors.clear();
  foundation::ReadFileBytes(out, AOutput);
  foundation::ReadFileBytes(err, AErrors);
  fs::remove(out);
  fs::remove(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe or a device would be read (or written) without end, or block the open itself: none of them
// may hang the run. A lesson that is no regular file is skipped, an included file gives a group
// error; a template, table or page that is none ends the run as an unreadable one does.
TEST_F(Converter, PipesAndDevicesDoNotHangTheRun) {
  // Replaces any file of that name with a named pipe. A failing ASSERT leaves only the lambda, so
  // the row still runs.
  const auto fifo = [](const std::string& AName) {
    fs::remove(AName);
    ASSERT_EQ(::mkfifo(AName.c_str(), 0644), 0) << AName;
  };
  struct TRow {
    const char* Description;
    std::function<void(const std::string& ARoot)> Place;
    std::string Arguments;
    int Status;
    std::vector<std::string> Output;  // parts of standard output
    std::vector<std::string> Errors;  // parts of standard error (report and trace)
    bool RestConverted;               // the pages of A/a.ac and C/c.ac are written
  };
  // The device row links pipe.inc to /dev/zero, which yields bytes without end. The single-file
  // row names B/x.ac as its argument, and every other row runs folder mode.
  const TRow rows[] = {
      {"[file] naming a pipe", [&](const std::string& R) { fifo(R + "B/pipe.inc"); }, "", 0,
       {"    * Error - [file pipe.inc]\n"}, {"pipe.inc: not a regular file"}, true},
      {"[file] naming a device", [](const std::string& R) { fs::create_symlink("/dev/zero", R + "B/pipe.inc"); },
       "", 0, {"    * Error - [file pipe.inc]\n"}, {"pipe.inc: not a regular file"}, true},
      {"a pipe named as a lesson in folder mode", [&](const std::string& R) { fifo(R + "B/x.ac"); }, "", 0,
       {"B/x.ac\n    * Skipped - not a regular file\n"}, {"B/x.ac: not a regular file"}, true},
      {"a pipe named as the lesson of a single-file run", [&](const std::string& R) { fifo(R + "B/x.ac"); },
       "B/x.ac", 1, {}, {"orvex2html: Error - cannot read ", "B/x.ac: not a regular file"}, false},
      {"a pipe as a folder's template", [&](const std::string& R) { fifo(R + "B/templete.html"); }, "", 1, {},
       {"templete.html: not a regular file"}, false},
      {"a pipe as a folder's translation table", [&](const std::string& R) { fifo(R + "B/orvex2html.ini"); }, "", 1,
       {}, {"orvex2html.ini: not a regular file"}, false},
      {"a pipe in the place of a page", [&](const std::string& R) { fifo(R + "B/b.html"); }, "", 1, {},
       {"b.html: not a regular file"}, false},
  };
  for (const TRow& row : rows) {
    fs::remove_all(FRoot);
    for (const char* folder : {"A", "B", "C"}) Folder(folder, "x");
    Write("A/a.ac", "A\n    a\n");
    // b.ac has two groups: the [file] line ends the first after "before", so "lost" is dropped,
    // and "after" in group B2 shows that the lesson went on.
    Write("B/b.ac", "B\n    before\n    [file pipe.inc]\n    lost\nB2\n    after\n");
    Write("C/c.ac", "C\n    c\n");
    row.Place(FRoot);
    std::string output, errors;
    // A relative row argument is made absolute and quoted for the shell; an empty one means folder
    // mode.
    const std::string arguments = row.Arguments.empty() ? "" : "'" + FRoot + row.Arguments + "'";
    EXPECT_EQ(RunCopiedProgram(FRoot, arguments, output, errors), row.Status) << row.Description << "\n" << errors;
    for (const std::string& part : row.Output) {
      EXPECT_NE(output.find(part), std::string::npos) << row.Description << ": " << part << " in\n" << output;
    }
    for (const std::string& part : row.Errors) {
      EXPECT_NE(errors.find(part), std::string::npos) << row.Description << ": " << part << " in\n" << errors;
    }
    // Only rows whose run goes on to the end check the pages.
    if (row.RestConverted) {
      EXPECT_TRUE(Exists("A/a.html")) << row.Description;
      EXPECT_TRUE(Exists("C/c.html")) << row.Description;
      const std::string page = Read("B/b.html");
      EXPECT_NE(page.find(P + "before</p>"), std::string::npos) << row.Description;
      EXPECT_NE(page.find(P + "after</p>"), std::string::npos) << row.Description;
    }
  }
}

// A sub-folder the user may not list is left out with a trace line; the lessons around it convert.
TEST_F(Converter, UnreadableSubFolderIsSkipped) {
  // Under /tmp itself: the test's own temporary folder may be closed to other users.
  fs::remove_all(FRoot);
  FRoot = "/tmp/orvex2html-unreadable-" + std::to_string(::getpid()) + "/";
  fs::remove_all(FRoot);
  fs::create_directories(FRoot);
  // Others may list and enter the root, so an ordinary user can reach A and C.
  fs::permissions(FRoot, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  for (const char* folder : {"A", "B", "C"}) Folder(folder, "x");
  Write("A/a.ac", "A\n    a\n");
  Write("B/b.ac", "B\n    b\n");
  Write("C/c.ac", "C\n    c\n");
  // The program is copied before B is closed, and the state folder named in RunCopiedProgram's
  // environment is made in advance; RunCopiedProgram then finds the copy and keeps it.
  fs::copy_file(ORVEX2HTML_EXE, FRoot + "orvex2html");
  fs::create_directories(FRoot + "state");
  // When RunsAsNobody() holds, the whole tree is handed to kNobody. The iterator lists only the
  // entries below the root, hence the separate chown of the root itself.
  if (foundation::test::RunsAsNobody()) {
    for (const auto& entry : fs::recursive_directory_iterator(FRoot)) {
      ASSERT_EQ(::chown(entry.path().c_str(), foundation::test::kNobody, foundation::test::kNobody), 0);
    }
    ASSERT_EQ(::chown(FRoot.c_str(), foundation::test::kNobody, foundation::test::kNobody), 0);
  }
  // With no permissions left, B cannot be listed by an ordinary user.
  fs::permissions(FRoot + "B", fs::perms::none);
  bool ok = false;
  // The lambda's status and output come back as one string that starts with the status line; ok is
  // checked only after B's rights are restored.
  const std::string result = foundation::test::RunAsOrdinaryUser(
      [&] {
        std::string output, errors;
        const int status = RunCopiedProgram(FRoot, "", output, errors);
        return std::to_string(status) + "\n" + output + errors;
      },
      ok);
  // B's rights are restored before any ASSERT can end the test, so TearDown can remove the tree.
  fs::permissions(FRoot + "B", fs::perms::owner_all);
  ASSERT_TRUE(ok) << result;
  EXPECT_EQ(result.substr(0, 2), "0\n") << result;
  // The trace line of the directory walk names the folder it could not list.
  EXPECT_NE(result.find("SearchDir - cannot list " + FRoot + "B/"), std::string::npos) << result;
  EXPECT_TRUE(Exists("A/a.html"));
  EXPECT_FALSE(Exists("B/b.html"));
  EXPECT_TRUE(Exists("C/c.html"));
}

}  // namespace
