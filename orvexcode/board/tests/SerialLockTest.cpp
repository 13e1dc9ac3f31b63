/*
 * Checks when a held TSerialLock lets go. Lock() takes the lock, and Input releases it once the
 * board's output looks like an answer. Otherwise the lock expires after the constructor's timeout,
 * which these tests treat as milliseconds. OnRelease fires only when a held lock is released.
 */
#include "orvexcode/board/SerialLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using board::TSerialLock;

namespace {

struct TAnswerCase {
  const char* Description;
  std::vector<std::string> Chunks;
  bool StillLocked;
};

// Chunks are matched across calls: a carriage return, the exec echo, or a prompt of ">>> " or "...
// " releases, while a gap inside the prompt or too few dots does not.
const TAnswerCase kAnswerCases[] = {
    {"a carriage return releases at once", {"print(1)\r"}, false},
    {"the echo of exec(_codes_) releases", {"exec(_codes_)"}, false},
    {"the prompt releases", {"\n>>> "}, false},
    {"the continuation prompt releases", {"... "}, false},
    {"a dot and then two dots in separate chunks release", {"x.", ".", "."}, false},
    {"a prompt spread over three chunks releases", {">", ">", ">"}, false},
    {"two dots are not enough", {"..x"}, true},
    {"an interrupted prompt does not release", {">>", " >"}, true},
    {"plain echo without a line end keeps the lock", {"_codes_ = _codes_ + 'x'"}, true},
};

class SerialLockAnswerTest : public ::testing::TestWithParam<TAnswerCase> {};

TEST_P(SerialLockAnswerTest, Releases) {
  TSerialLock lock(60000);
  lock.Lock();
  for (const auto& chunk : GetParam().Chunks) lock.Input(chunk);
  EXPECT_EQ(lock.IsLocked(), GetParam().StillLocked) << GetParam().Description;
}

INSTANTIATE_TEST_SUITE_P(Answers, SerialLockAnswerTest, ::testing::ValuesIn(kAnswerCases));

TEST(SerialLock, AnUnansweredLockExpiresByItself) {
  TSerialLock lock(30);
  lock.Lock();
  EXPECT_TRUE(lock.IsLocked());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(lock.IsLocked());
}

TEST(SerialLock, WakesTheWriterOnlyWhenItReleasesAHeldLock) {
  TSerialLock lock(60000);
  int released = 0;
  lock.OnRelease = [&released] { ++released; };
  // Input on an unheld lock does not call OnRelease.
  lock.Input("\r");
  EXPECT_EQ(released, 0);
  lock.Lock();
  // Half a prompt keeps the lock, and the rest of it in the next chunk completes the release.
  lock.Input(">>");
  EXPECT_EQ(released, 0);
  lock.Input("> ");
  EXPECT_EQ(released, 1);
  EXPECT_EQ(lock.State(), TSerialLock::TState::stBase);
}

}  // namespace
