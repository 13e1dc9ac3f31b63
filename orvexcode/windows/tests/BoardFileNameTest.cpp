// The board file name of the editor's upload.
#include "orvexcode/windows/BoardFileName.h"

#include <gtest/gtest.h>

namespace {

// The table is traced case by case: "a.b.c" loses only ".c" to become "a.b.py", and a name of
// blanks alone trims to empty and gets no ".py" added.
TEST(BoardFileNameTest, LastExtensionBecomesPy) {
  const struct {
    const char* Description;
    std::string Entered;
    std::string Expected;
  } cases[] = {
      {"no extension", "test", "test.py"},
      {"another extension", "test.txt", "test.py"},
      {"already .py", "test.py", "test.py"},
      {"only the last extension goes", "a.b.c", "a.b.py"},
      {"blanks around are trimmed", "  main.py \t", "main.py"},
      {"Korean name", "내 프로그램", "내 프로그램.py"},
      {"only blanks", "   ", ""},
      {"empty", "", ""},
  };
  // EXPECT_EQ goes on after a failure, and each failure prints its Description, so one run reports
  // every case that differs.
  for (const auto& c : cases) EXPECT_EQ(windows::BoardFileName(c.Entered), c.Expected) << c.Description;
}

}  // namespace
