#include <gtest/gtest.h>

#include "orvexcode/terminal/TerminalLines.h"

using shell::LinesOverLimit;

namespace {

struct TCase {
  const char* Description;
  std::size_t EditorLines;
  bool EndsWithLineBreak;
  std::size_t Excess;
};

TEST(TerminalLinesTest, TheViewKeepsItsLast1024Lines) {
  const TCase cases[] = {
      {"2000 printed lines leave the last 1024", 2001, true, 976},
      {"1024 printed lines all stay", 1025, true, 0},
      {"1024 lines and a prompt after them", 1025, false, 1},
      {"1025 lines, the last without a line break", 1025, false, 1},
      {"an empty view", 1, false, 0},
      {"no lines at all", 0, true, 0},
  };
  for (const TCase& row : cases) {
    EXPECT_EQ(LinesOverLimit(row.EditorLines, row.EndsWithLineBreak), row.Excess) << row.Description;
  }
}

}  // namespace
