#include "orvexcode/board/PromptInput.h"

#include <gtest/gtest.h>

#include <regex>

using namespace board;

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
    {"Korean text passes unchanged", "print('안녕 # 세상') # 주석", "print(\\'안녕 # 세상\\') "},
};

class PrepareLineTest : public ::testing::TestWithParam<TLineCase> {};

TEST_P(PrepareLineTest, Prepares) { EXPECT_EQ(PrepareLine(GetParam().Line), GetParam().Expected) << GetParam().Description; }

INSTANTIATE_TEST_SUITE_P(Lines, PrepareLineTest, ::testing::ValuesIn(kLineCases));

TEST(PrepareLine, NowBecomesTheLocalTimeTuple) {
  const std::string line = PrepareLine("rtc.init(@@NOW)");
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(rtc\.init\(\(\d{4}, \d\d, \d\d, 0, \d\d, \d\d, \d\d, 0\)\))"))) << line;
}

TEST(RunCodeChunks, CollectsTheProgramAndRunsIt) {
  EXPECT_EQ(RunCodeChunks("for i in range(3):\n    print('#', i) # show\n"),
            (TChunks{"_codes_ = ''\n\r", "_codes_ = _codes_ + 'for i in range(3):\\n'\n\r",
                     "_codes_ = _codes_ + '\\tprint(\\'#\\', i) \\n'\n\r", "exec(_codes_)\n\r"}));
}

TEST(SaveToFileChunks, WritesTheFileBetweenTheUploadMarkers) {
  EXPECT_EQ(SaveToFileChunks("main.py", "x = 'a\\b'\n"),
            (TChunks{"print(\"### System.Start.Upload: main.py\")\n\r", "f = open('main.py', 'w')\n\r",
                     "f.write('x = \\'a\\\\b\\'\\n')\n\r", "f.close()\n\r", "print(\"### System.End.Upload\")\n\r"}));
}

TEST(WriteLnInput, ListsEveryFileButTheTemporaryOne) {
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

}  // namespace
