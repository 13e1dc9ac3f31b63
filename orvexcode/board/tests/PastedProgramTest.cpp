#include "orvexcode/board/PastedProgram.h"

#include <gtest/gtest.h>

#include "foundation/TextUtils.h"
#include "orvexcode/board/PromptInput.h"
#include "orvexcode/board/PythonString.h"

using namespace board;

namespace {

struct TLineCase {
  const char* Description;
  std::string Line;
};

// A pasted program is the program a typed one builds on the board: each prepared line, read back
// from its literal, is the pasted line.
TEST(PastedProgram, IsTheProgramTheTypedLinesBuild) {
  const TLineCase cases[] = {
      {"a comment after code", "x = 1  # one"},
      {"a '#' inside a string", "s = 'a # b'  # c"},
      {"an escaped quote before '#'", "s = 'it\\'s # here'"},
      {"indents of four and six spaces", "      y = 2"},
      {"tabs, backslashes and quotes", "print('a\\tb', \"q\\\\\")\t"},
      {"Korean text and an emoji", "print('안녕 😀')  # 인사"},
      {"the modulo placeholder", "print(7 {mod} 3)"},
      {"a line that is only a comment", "# 주석"},
      {"an empty line", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Description);
    EXPECT_EQ(PythonStringBody(PreparedText(row.Line).substr(0, PreparedText(row.Line).size() - 1)), PrepareLine(row.Line));
  }
  // Line ends of every kind become LF, and no line is lost, so error messages keep the numbers.
  EXPECT_EQ(PreparedText("a = 1\r\n# x\rb = 2\n\nc = 3"), "a = 1\n\nb = 2\n\nc = 3\n");
}

TEST(PastedProgram, ALargeFileGoesInPiecesOnCharacterBorders) {
  std::string text;
  while (text.size() < 2 * kMaxFilePiece + 100) text += "print('가나다라')\n";
  const auto programs = SaveToFilePrograms("큰 'file'.py", text);
  ASSERT_EQ(programs.size(), 3u);
  for (size_t i = 0; i < programs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(foundation::SanitizeUtf8(programs[i]), programs[i]) << "a piece ends inside a character";
    EXPECT_NE(programs[i].find(i == 0 ? "', 'w')" : "', 'a')"), std::string::npos);
    EXPECT_EQ(programs[i].find("### System.End.Upload") != std::string::npos, i + 1 == programs.size());
    EXPECT_EQ(programs[i].find("### System.Start.Upload") != std::string::npos, i == 0);
    // Every piece goes to the temporary file; its name is a literal of its own, so that it cannot
    // end the statement early.
    EXPECT_NE(programs[i].find("f = open('\\ud070 \\'file\\'.py.new'"), std::string::npos) << programs[i];
    // Only the last one, once the board has checked the whole, puts it in the file's place.
    EXPECT_EQ(programs[i].find("os.rename('\\ud070 \\'file\\'.py.new', '\\ud070 \\'file\\'.py')") != std::string::npos,
              i + 1 == programs.size());
  }
  // An empty file is still created.
  const auto empty = SaveToFilePrograms("e.py", "");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_NE(empty[0].find("f.write('')"), std::string::npos);
}

}  // namespace
