/*
 * Tests the foundation queue types and a locked value holder. TSuspensionQueue makes Pop wait for
 * an item; TDynamicQueue holds untyped pointers in two variants chosen by a constructor flag;
 * TThreadQueue gives a default value when empty; TSyncString must never return a value that
 * another thread has only half written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "foundation/DynamicQueue.h"
#include "foundation/SuspensionQueue.h"
#include "foundation/SyncValue.h"
#include "foundation/ThreadQueue.h"

using namespace foundation;

TEST(SuspensionQueue, PopWaitsForAnItemFromAnotherThread) {
  TSuspensionQueue<std::string> queue;
  // Pop blocks on another thread. The 20 ms pause gives it time to start waiting before the push.
  auto popped = std::async(std::launch::async, [&] { return queue.Pop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.Push("late");
  EXPECT_EQ(popped.get(), "late");
}

TEST(SuspensionQueue, OrderGetPeekAndClear) {
  TSuspensionQueue<std::string> queue;
  std::string item;
  // Get does not block and returns false when the queue is empty. Peek raises EListError instead.
  EXPECT_FALSE(queue.Get(item));
  try {
    queue.Peek();
    FAIL() << "Peek on an empty queue must raise";
  } catch (const EListError& error) {
    EXPECT_STREQ(error.what(), "Unbalanced stack or queue operation");
  }
  for (const char* text : {"a", "b", "c"}) queue.Push(text);
  EXPECT_EQ(queue.Peek(), "a");
  EXPECT_EQ(queue.Count(), 3);
  EXPECT_EQ(queue.Pop(), "a");
  EXPECT_TRUE(queue.Get(item));
  EXPECT_EQ(item, "b");
  queue.Clear();
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(SuspensionQueue, SeveralConsumersEachGetOneItem) {
  TSuspensionQueue<int> queue;
  std::vector<std::future<int>> consumers;
  for (int i = 0; i < 4; ++i) consumers.push_back(std::async(std::launch::async, [&] { return queue.Pop(); }));
  // Each of the four consumers takes exactly one item. The sum 1+2+3+4 = 10 shows that no item was
  // lost or handed out twice.
  for (int i = 1; i <= 4; ++i) queue.Push(i);
  int sum = 0;
  for (auto& consumer : consumers) sum += consumer.get();
  EXPECT_EQ(sum, 10);
}

class DynamicQueueTest : public ::testing::TestWithParam<bool> {};

TEST_P(DynamicQueueTest, FifoPeekAndIterate) {
  // The flag picks the variant, and INSTANTIATE_TEST_SUITE_P below runs these checks for both
  // values.
  TDynamicQueue queue(GetParam());
  void* item = reinterpret_cast<void*>(1);
  // item is seeded with 1 so the test can see that a failed Pop sets it to nullptr.
  EXPECT_FALSE(queue.Pop(item));
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(queue.Peek(), nullptr);
  int values[] = {1, 2, 3, 4};
  for (int& value : values) queue.Push(&value);
  EXPECT_EQ(queue.Count(), 4);
  EXPECT_EQ(queue.Peek(), &values[0]);
  std::vector<int> seen;
  queue.Iterate([&](void* AItem, bool& AStop) {
    seen.push_back(*static_cast<int*>(AItem));
    // Setting AStop after the second item ends the walk early; SimpleIterate below has no way to
    // stop.
    AStop = seen.size() == 2;
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  seen.clear();
  queue.SimpleIterate([&](void* AItem) { seen.push_back(*static_cast<int*>(AItem)); });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  while (queue.Pop(item)) {
  }
  EXPECT_TRUE(queue.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothVariants, DynamicQueueTest, ::testing::Values(false, true));

TEST(DynamicQueue, MultiThreadClearLeavesTheItemsToTheirOwner) {
  TDynamicQueue queue(true);
  int values[] = {1, 2};
  queue.Push(&values[0]);
  queue.Push(&values[1]);
  int visited = 0;
  // With the flag true, Clear passes each item to the callback and leaves the memory alone. These
  // are stack ints, so releasing them would fail.
  queue.Clear([&](void* AItem) { visited += *static_cast<int*>(AItem); });
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(queue.Count(), 0);
  queue.Push(&values[0]);
  queue.Clear();
  EXPECT_EQ(values[0], 1) << "the item is untouched";
}

TEST(DynamicQueue, SingleThreadClearReleasesEveryItem) {
  // Run under the sanitizers or valgrind, a leak or a double release here shows.
  TDynamicQueue queue(false);
  // With the flag false, Clear releases the items, so they must come from malloc.
  for (int i = 0; i < 3; ++i) queue.Push(std::malloc(16));
  int visited = 0;
  queue.Clear([&](void*) { ++visited; });
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(queue.Count(), 0);
  queue.Push(std::malloc(16));
}

TEST(DynamicQueue, ALongQueueIsFreedWithoutDeepRecursion) {
  TDynamicQueue queue(true);
  static int value;
  // A million entries, released when the queue goes out of scope at the end of the test.
  for (int i = 0; i < 1000000; ++i) queue.Push(&value);
  EXPECT_EQ(queue.Count(), 1000000);
}

TEST(ThreadQueue, PeekOfAnEmptyQueueIsTheDefault) {
  TThreadQueue<std::string> queue;
  // An empty queue gives a default-constructed string rather than raising.
  EXPECT_EQ(queue.Peek(), "");
  EXPECT_TRUE(queue.IsEmpty());
  queue.Push("x");
  queue.Push("y");
  EXPECT_EQ(queue.Peek(), "x");
  std::string item;
  EXPECT_TRUE(queue.Pop(item));
  EXPECT_EQ(item, "x");
  EXPECT_EQ(queue.Count(), 1);
  queue.Clear();
  EXPECT_FALSE(queue.Pop(item));
}

TEST(SyncValue, GetAndSetTakeTheLock) {
  TSyncString text;
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([&, i] {
      // Each writer stores 50 copies of one letter. A read that mixes letters would mean a torn
      // value; an empty value is allowed before the first write.
      for (int n = 0; n < 1000; ++n) text.SetValue(std::string(50, static_cast<char>('a' + i)));
    });
  }
  for (int n = 0; n < 1000; ++n) {
    const std::string value = text.GetValue();
    ASSERT_TRUE(value.empty() || value == std::string(50, value[0])) << "a torn value";
  }
  for (auto& writer : writers) writer.join();
}
