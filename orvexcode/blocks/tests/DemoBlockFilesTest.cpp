/*
 * Loads the block files bundled with the lessons from the source tree and checks that each one
 * loads whole. It also checks that the button lesson, once its loose blocks are assembled as its
 * answer shows, generates the expected program. Blocks are looked up among the screen's top-level
 * blocks by the first line of their code.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestOwner.h"
#include "TraceCapture.h"
#include "TreeBuilder.h"
#include "foundation/TextFiles.h"

namespace blocks::testing {
namespace {

namespace fs = std::filesystem;

// Returns the first top-level block whose first code line equals AFirstLine, or null. A block
// already moved into a container is no longer found.
TBlockBase* ByCode(TBlockScreen& AScreen, const std::string& AFirstLine) {
  for (size_t i = 0; i < AScreen.Count(); ++i) {
    TBlockBase* block = AScreen.Block(i);
    if (!block->Code().empty() && block->Code().front() == AFirstLine) return block;
  }
  return nullptr;
}

// Every block file of the bundled lessons loads completely.
TEST(DemoBlockFilesTest, EveryBundledBlockFileLoadsWithoutSkippedEntries) {
  int files = 0;
  // Each file must give more than one top-level block and no trace line containing CreateBlock.
  // The count check at the end keeps a missing content folder from passing with no file tested.
  for (const auto& lesson : fs::directory_iterator(fs::path(ORVEX_SOURCE_DIR) / "content/OrvexCode")) {
    const fs::path folder = lesson.path() / "blockcodes";
    if (!fs::is_directory(folder)) continue;
    for (const auto& file : fs::directory_iterator(folder)) {
      SCOPED_TRACE(file.path().string());
      TTestOwner owner;
      foundation::TTraceCapture capture;
      owner.BlockScreen().LoadFromFile(file.path().string());
      EXPECT_GT(owner.BlockScreen().Count(), 1u);
      EXPECT_TRUE(capture.Matching("CreateBlock").empty());
      ++files;
    }
  }
  EXPECT_GE(files, 8);
}

// The button lesson, assembled as its answer shows, gives a program for the board.
TEST(DemoBlockFilesTest, TheButtonLessonAssemblesIntoItsProgram) {
  TTestOwner owner;
  owner.BlockScreen().LoadFromFile(std::string(ORVEX_SOURCE_DIR) + "/content/OrvexCode/English/blockcodes/button_blocks.json");
  TBlockScreen& screen = owner.BlockScreen();
  auto* setup = static_cast<TContainer*>(ByCode(screen, "from machine import Pin"));
  auto* loop = static_cast<TContainer*>(ByCode(screen, "while count < 20:"));
  auto* choice = static_cast<TBlockIfElse*>(ByCode(screen, "if button.value() == 0:"));
  auto* every = static_cast<TContainer*>(ByCode(screen, "if count % 5 == 0:"));
  ASSERT_TRUE(setup && loop && choice && every);
  TBlockBase* on = ByCode(screen, "led.value(1)");
  TBlockBase* show = ByCode(screen, "print('count', count)");
  TBlockBase* step = ByCode(screen, "count += 1");
  setup->Add(setup->TopHitArea(), loop);
  loop->Add(loop->TopHitArea(), choice);
  choice->IfPart().Add(choice->IfPart().TopHitArea(), on);
  // Two loose blocks begin with led.value(0). This call takes the first, and once it leaves the
  // top level, the call in the last Add finds the other one.
  choice->ElsePart().Add(choice->ElsePart().TopHitArea(), ByCode(screen, "led.value(0)"));
  loop->Add(choice, every);
  every->Add(every->TopHitArea(), show);
  loop->Add(every, step);
  setup->Add(loop, ByCode(screen, "led.value(0)"));
  // The setup's five lines, and time.sleep after count += 1, come from multi-line blocks, since no
  // other block is moved in.
  EXPECT_EQ(owner.Code(),
            "from machine import Pin\r\n"
            "import time\r\n"
            "led = Pin(25, Pin.OUT)\r\n"
            "button = Pin(0, Pin.IN, Pin.PULL_UP)\r\n"
            "count = 0\r\n"
            "while count < 20:\r\n"
            "\tif button.value() == 0:\r\n"
            "\t\tled.value(1)\r\n"
            "\telse:\r\n"
            "\t\tled.value(0)\r\n"
            "\tif count % 5 == 0:\r\n"
            "\t\tprint('count', count)\r\n"
            "\tcount += 1\r\n"
            "\ttime.sleep(0.1)\r\n"
            "led.value(0)");
}

}  // namespace
}  // namespace blocks::testing
