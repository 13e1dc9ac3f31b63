#include <gtest/gtest.h>

#include "orvexcode/terminal/TerminalHistory.h"

using shell::TTerminalHistory;

namespace {

using TEntries = std::vector<std::string>;

TEST(TerminalHistoryTest, AnEqualLineWrittenInOtherCaseReplacesTheEarlierEntry) {
  TTerminalHistory history;
  history.Add("print(1)");
  history.Add("x = 2");
  history.Add("PRINT(1)");
  EXPECT_EQ(history.Entries(), (TEntries{"x = 2", "PRINT(1)"}));
  EXPECT_EQ(history.Index(), 2);
  EXPECT_EQ(history.Up(), "PRINT(1)");
}

TEST(TerminalHistoryTest, ArrowsWalkTheEntriesAndStopAtBothEnds) {
  TTerminalHistory history;
  for (const char* line : {"a", "b", "c"}) history.Add(line);
  EXPECT_EQ(history.Up(), "c");
  EXPECT_EQ(history.Up(), "b");
  EXPECT_EQ(history.Up(), "a");
  EXPECT_EQ(history.Up(), "a");
  EXPECT_EQ(history.Down(), "b");
  EXPECT_EQ(history.Down(), "c");
  EXPECT_EQ(history.Down(), "c");
  // A new entry puts the position past the end again, whatever the arrows did before.
  history.Up();
  history.Up();
  history.Add("d");
  EXPECT_EQ(history.Index(), 4);
  EXPECT_EQ(history.Up(), "d");
}

TEST(TerminalHistoryTest, AnEmptyHistoryShowsNothing) {
  TTerminalHistory history;
  EXPECT_EQ(history.Up(), std::nullopt);
  EXPECT_EQ(history.Down(), std::nullopt);
  EXPECT_EQ(history.Down(), std::nullopt);
  // Down on an empty history must not leave the position beyond the first entry added later.
  history.Add("a");
  EXPECT_EQ(history.Up(), "a");
}

}  // namespace
