/*
 * Tests how host text becomes chunks typed at the board's prompt. PrepareLine turns a source line
 * into the body of a single-quoted literal; RunCodeChunks and SaveToFileChunks collect such lines
 * into _codes_ and run it with exec. WriteLnInput turns slash commands into chunks, some led by a
 * Ctrl-C that also clears the queue, and TypedLine splits a typed line into editing keys and a
 * statement. Every chunk ends in "\n\r" and, apart from the Ctrl-C chunk, must be printable ASCII.
 */
#include "orvexcode/board/PromptInput.h"
#include "orvexcode/board/PythonString.h"
#include "orvexcode/board/SafeSave.h"

#include <gtest/gtest.h>

#include <regex>

#include "StockFirmware.h"

using namespace board;
using board::testing::StockFirmwareKeeps;

namespace {

struct TLineCase {
  const char* Description;
  std::string Line;
  std::string Expected;
};

const TLineCase kLineCases[] = {
    {"a \"#\" inside a single-quoted string stays, the trailing comment goes",
     "print('a#b')  # comment", "print(\\'a#b\\')  "},
    {"a \"#\" inside a double-quoted string stays", "s = \"x # y\" # c", "s = \"x # y\" "},
    {"six leading spaces: one tab and two spaces", "      x = 1", "\\t  x = 1"},
    {"eight leading spaces: two tabs", "        pass", "\\t\\tpass"},
    {"a backslash is doubled", "print('a\\nb')", "print(\\'a\\\\nb\\')"},
    {"an escaped quote does not end the string", "s = 'it\\'s # not a comment'",
     "s = \\'it\\\\\\'s # not a comment\\'"},
    {"a tab inside a line is escaped", "a\tb", "a\\tb"},
    {"{mod} becomes the percent sign", "x = 7 {mod} 3", "x = 7 % 3"},
    {"a line that is only a comment becomes empty", "# just a comment", ""},
    {"a quote inside the other kind of string does not close it", "s = \"it's\" # c", "s = \"it\\'s\" "},
    {"Korean text goes as escapes, a \"#\" among it stays", "print('안녕 # 세상') # 주석",
     "print(\\'\\uc548\\ub155 # \\uc138\\uc0c1\\') "},
    {"a character beyond the first plane", "s = '😀'", "s = \\'\\U0001f600\\'"},
};

class PrepareLineTest : public ::testing::TestWithParam<TLineCase> {};

TEST_P(PrepareLineTest, Prepares) { EXPECT_EQ(PrepareLine(GetParam().Line), GetParam().Expected) << GetParam().Description; }

INSTANTIATE_TEST_SUITE_P(Lines, PrepareLineTest, ::testing::ValuesIn(kLineCases));

// A regex, since the numbers follow the clock: a four-digit field, two two-digit fields, 0, three
// two-digit fields, then 0.
TEST(PrepareLine, NowBecomesTheLocalTimeTuple) {
  const std::string line = PrepareLine("rtc.init(@@NOW)");
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(rtc\.init\(\(\d{4}, \d\d, \d\d, 0, \d\d, \d\d, \d\d, 0\)\))"))) << line;
}

// _codes_ is emptied first and each prepared line is appended with an escaped line feed, so the
// four-space indent arrives as a tab and the comment is gone before exec runs the whole.
TEST(RunCodeChunks, CollectsTheProgramAndRunsIt) {
  EXPECT_EQ(RunCodeChunks("for i in range(3):\n    print('#', i) # show\n"),
            (TChunks{"_codes_ = ''\n\r", "_codes_ = _codes_ + 'for i in range(3):\\n'\n\r",
                     "_codes_ = _codes_ + '\\tprint(\\'#\\', i) \\n'\n\r", "exec(_codes_)\n\r"}));
}

// The text goes to the temporary file line by line; the check that puts it in place is collected
// in _codes_ and run in one piece, as a program typed at the prompt is.
TEST(SaveToFileChunks, WritesTheTemporaryFileThenRunsTheCheck) {
  // The file text is written to "main.py.new" line by line with its comment removed and its indent
  // as a tab. SaveCommitProgram is given that written form, and each of its lines is escaped with
  // PythonStringBody into _codes_.
  TChunks expected{"print(\"### System.Start.Upload: main.py\")\n\r", "f = open('main.py.new', 'w')\n\r",
                   "f.write('x = \\'a\\\\b\\'\\n')\n\r", "f.write('\\tprint(1) \\n')\n\r", "f.close()\n\r",
                   "_codes_ = ''\n\r"};
  for (const auto& line : board::SaveCommitProgram("main.py", "x = 'a\\b'\n\tprint(1) \n")) {
    expected.push_back("_codes_ = _codes_ + '" + board::PythonStringBody(line) + "\\n'\n\r");
  }
  expected.push_back("exec(_codes_)\n\r");
  EXPECT_EQ(SaveToFileChunks("main.py", "x = 'a\\b'\n    print(1) # one\n"), expected);
}

TEST(WriteLnInput, ListsEveryFileButTheTemporaryOne) {
  // /listing clears the queue, sends Ctrl-C, imports os directly, then collects a loop that skips
  // "system.run.temp.py" and prints the count.
  const TCommandInput input = WriteLnInput("/listing");
  EXPECT_TRUE(input.ClearBuffer);
  EXPECT_EQ(input.Chunks, (TChunks{"\003", "import os\n\r", "_codes_ = ''\n\r",
                                   "_codes_ = _codes_ + 'files = os.listdir(\"\")\\n'\n\r",
                                   "_codes_ = _codes_ + 'count = 0\\n'\n\r",
                                   "_codes_ = _codes_ + 'for f in files:\\n'\n\r",
                                   "_codes_ = _codes_ + '    if f == \"system.run.temp.py\":\\n'\n\r",
                                   "_codes_ = _codes_ + '        continue\\n'\n\r",
                                   "_codes_ = _codes_ + '    count = count + 1\\n'\n\r",
                                   "_codes_ = _codes_ + '    print(f)\\n'\n\r",
                                   "_codes_ = _codes_ + 'print(count, \"file(s)\")\\n'\n\r", "exec(_codes_)\n\r"}));
}

TEST(WriteLnInput, ViewsANameWithoutExtensionAsAPythonFile) {
  // The spaces around the name are trimmed and ".py" is added because the name has no dot; only
  // the chunks that carry the name and the framing are checked.
  const TCommandInput input = WriteLnInput("/view  blink ");
  EXPECT_TRUE(input.ClearBuffer);
  ASSERT_EQ(input.Chunks.size(), 12u);
  EXPECT_EQ(input.Chunks[0], "\003");
  EXPECT_EQ(input.Chunks[1], "_codes_ = ''\n\r");
  EXPECT_EQ(input.Chunks[2], "_codes_ = _codes_ + 'print(\"### System.Start.View: blink.py\")\\n'\n\r");
  EXPECT_EQ(input.Chunks[3], "_codes_ = _codes_ + 'f = open(\"blink.py\")\\n'\n\r");
  EXPECT_EQ(input.Chunks[8], "_codes_ = _codes_ + '    print(\"> \" + line[:-1])\\n'\n\r");
  EXPECT_EQ(input.Chunks[10], "_codes_ = _codes_ + 'print(\"### System.End.View\")\\n'\n\r");
  EXPECT_EQ(input.Chunks[11], "exec(_codes_)\n\r");
}

struct TCommandCase {
  const char* Description;
  std::string Text;
  bool ClearBuffer;
  TChunks Chunks;
};

// /run sends Ctrl-C first and clears the queue, while /del does neither and keeps the name as
// given; other text, including a command in another letter case, goes out unchanged with the line
// end.
const TCommandCase kCommandCases[] = {
    {"/run keeps any extension", "/run data.txt", true, {"\003", "import disk;disk.run('data.txt')\n\r"}},
    {"/run adds .py to a bare name", "/run blink", true, {"\003", "import disk;disk.run('blink.py')\n\r"}},
    {"/del sends no Ctrl-C, keeps the queue and adds no extension", "/del blink", false,
     {"import os; os.remove('blink')\n\r"}},
    {"other text goes out as it is", "print(1)", false, {"print(1)\n\r"}},
    {"commands are compared with case", "/RUN x", false, {"/RUN x\n\r"}},
};

class WriteLnCommandTest : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(WriteLnCommandTest, Queues) {
  const TCommandInput input = WriteLnInput(GetParam().Text);
  EXPECT_EQ(input.ClearBuffer, GetParam().ClearBuffer) << GetParam().Description;
  EXPECT_EQ(input.Chunks, GetParam().Chunks) << GetParam().Description;
}

INSTANTIATE_TEST_SUITE_P(Commands, WriteLnCommandTest, ::testing::ValuesIn(kCommandCases));

// A file name lands in the string literals of the board's statements escaped for them, so a name
// holding a quote names that file and a crafted name runs nothing.
TEST(FileNames, AreEscapedForTheLiteralTheyLandIn) {
  // The marker's name sits in a double-quoted literal and the open() name in a single-quoted one,
  // so each escapes only its own quote, and open() gets ".new".
  EXPECT_EQ(SaveToFileChunks("it's \"q\".py", "x\n")[0], "print(\"### System.Start.Upload: it's \\\"q\\\".py\")\n\r");
  EXPECT_EQ(SaveToFileChunks("it's \"q\".py", "x\n")[1], "f = open('it\\'s \"q\".py.new', 'w')\n\r");

  const TChunks view = WriteLnInput("/view a\"b'c").Chunks;
  ASSERT_EQ(view.size(), 12u);
  // The statement holds the name escaped for its double-quoted literal, and is itself escaped for
  // the single-quoted literal that collects it in _codes_.
  EXPECT_EQ(view[2], "_codes_ = _codes_ + 'print(\"### System.Start.View: a\\\\\"b\\'c.py\")\\n'\n\r");
  EXPECT_EQ(view[3], "_codes_ = _codes_ + 'f = open(\"a\\\\\"b\\'c.py\")\\n'\n\r");

  EXPECT_EQ(WriteLnInput("/run 한글").Chunks[1], "import disk;disk.run('\\ud55c\\uae00.py')\n\r");
  // Each single quote in the name is escaped, so the whole text stays one argument to os.remove.
  EXPECT_EQ(WriteLnInput("/del x'); import os; os.remove('y").Chunks[0],
            "import os; os.remove('x\\'); import os; os.remove(\\'y')\n\r");
}

// Stock firmware's line editor keeps only printable ASCII: whatever names and texts hold, every
// chunk is printable ASCII apart from its line end (and the Ctrl-C chunk).
TEST(Chunks, ArePrintableAsciiWhateverTheTextHolds) {
  const std::string kTexts[] = {"it's", "a\"b", "back\\slash", "tab\there", "two\nlines", "한글 이름", "😀",
                                "x'); import os; os.remove('y"};
  for (const std::string& text : kTexts) {
    std::vector<TChunks> all = {SaveToFileChunks(text, text + "\n" + text), RunCodeChunks("print('" + text + "')"),
                                WriteLnInput("/view " + text).Chunks, WriteLnInput("/run " + text).Chunks,
                                WriteLnInput("/del " + text).Chunks};
    for (const TChunks& chunks : all) {
      for (const std::string& chunk : chunks) {
        // The Ctrl-C chunk has no line end and is not text, so it is left out of the check.
        if (chunk == kStopChunk) continue;
        ASSERT_TRUE(chunk.ends_with("\n\r")) << chunk;
        // The two-byte line end is cut off first, since LF and CR are not printable.
        EXPECT_TRUE(StockFirmwareKeeps(chunk.substr(0, chunk.size() - 2))) << text << ": " << chunk;
      }
    }
  }
}

struct TTypedCase {
  const char* Description;
  std::string Line;
  std::string Keys;
  std::string Statement;
};

// Keys is the leading run of spaces, tabs and backspaces, and Text is the rest. Lines that are all
// ASCII, and slash commands whose names WriteLnInput escapes, get no Statement. Other lines are
// wrapped in exec(compile(..., '<stdin>', 'single')) with their comment kept, a literal backslash
// doubled and a real tab escaped.
const TTypedCase kTypedCases[] = {
    {"ASCII goes as it is, its tabs and backspaces being the prompt's keys", "\b\bprint('hi')\t", "\b\b", ""},
    {"a slash command escapes its own name", "/run 한글", "", ""},
    {"Korean text runs through an ASCII statement in the prompt's own mode", "print('안녕')", "",
     "exec(compile('print(\\'\\uc548\\ub155\\')', '<stdin>', 'single'))"},
    {"the indentation and editing keys in front are typed as they are", "  \b\t  x = \"안\\t\"\t# 주석", "  \b\t  ",
     "exec(compile('x = \"\\uc548\\\\t\"\\t# \\uc8fc\\uc11d', '<stdin>', 'single'))"},
};

class TypedLineTest : public ::testing::TestWithParam<TTypedCase> {};

TEST_P(TypedLineTest, Becomes) {
  const TTypedLine line = TypedLine(GetParam().Line);
  EXPECT_EQ(line.Keys, GetParam().Keys) << GetParam().Description;
  EXPECT_EQ(line.Keys + line.Text, GetParam().Line) << GetParam().Description;
  EXPECT_EQ(line.Statement, GetParam().Statement) << GetParam().Description;
  // The statement is typed into the line editor too, so it must pass the printable ASCII rule.
  EXPECT_TRUE(StockFirmwareKeeps(line.Statement)) << GetParam().Description;
}

INSTANTIATE_TEST_SUITE_P(Lines, TypedLineTest, ::testing::ValuesIn(kTypedCases));

}  // namespace
