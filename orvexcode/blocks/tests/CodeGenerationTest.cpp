/*
 * Checks the Python text that blocks generate. Each block emits its own code lines at one tab per
 * level, joined by CR LF with no trailing break. A container with an empty body emits pass one
 * level deeper. The screen's program is the code of its first setup block.
 */
#include <gtest/gtest.h>

#include "TestOwner.h"
#include "TreeBuilder.h"

namespace blocks::testing {
namespace {

// setup's children stay at setup's own indentation, while each while or if adds a tab. The empty
// if-else gets a pass under both if and else.
TEST(CodeGenerationTest, NestedProgramIsTabIndentedAndJoinedByCrLf) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 5, 5, "from machine import Pin\nled = Pin(2, Pin.OUT)");
  auto* loop = Into<TBlockWhile>(*setup, "while True:");
  Into<TBlockExecute>(*loop, "led.on()");
  Into<TBlockIfElse>(*loop, "if x:");
  EXPECT_EQ(owner.Code(),
            "from machine import Pin\r\n"
            "led = Pin(2, Pin.OUT)\r\n"
            "while True:\r\n"
            "\tled.on()\r\n"
            "\tif x:\r\n"
            "\t\tpass\r\n"
            "\telse:\r\n"
            "\t\tpass");
}

// GenerateCode takes the indentation as a count of tabs. A negative count indents nothing, and a
// block without lines yields an empty string.
TEST(CodeGenerationTest, SingleBlocks) {
  TTestOwner owner;
  struct TCase {
    const char* Description;
    TBlockType Type;
    const char* Lines;
    int Indent;
    const char* Expected;
  } cases[] = {
      {"empty while: one pass one tab deeper", TBlockType::While, "while a:", 1, "\twhile a:\r\n\t\tpass"},
      {"empty if at the top level", TBlockType::If, "if a:", 0, "if a:\r\n\tpass"},
      {"empty setup: only its own lines", TBlockType::Setup, "import time", 0, "import time"},
      {"if-else with empty branches", TBlockType::IfElse, "if a:", 0, "if a:\r\n\tpass\r\nelse:\r\n\tpass"},
      {"own lines share one indentation", TBlockType::Execute, "a = 1\nb = 2", 2, "\t\ta = 1\r\n\t\tb = 2"},
      {"negative indentation means none", TBlockType::Execute, "a()", -1, "a()"},
      {"an empty first line at indentation 0 leaves no separator", TBlockType::Execute, "\nb()", 0, "b()"},
      {"a block without lines", TBlockType::Execute, "", 3, ""},
  };
  for (const TCase& c : cases) {
    auto block = MakeBlock(c.Type, &owner);
    block->SetCodeText(c.Lines);
    EXPECT_EQ(block->GenerateCode(c.Indent), c.Expected) << c.Description;
  }
}

// The program stays empty until a setup block exists. Loose blocks and a second setup block,
// children included, add nothing to it.
TEST(CodeGenerationTest, OnlyTheFirstSetupBlockIsTheProgram) {
  TTestOwner owner;
  EXPECT_EQ(owner.Code(), "");
  OnScreen<TBlockExecute>(owner, 0, 0, "loose()");
  EXPECT_EQ(owner.Code(), "");
  auto* first = OnScreen<TBlockSetup>(owner, 500, 0, "first = 1");
  auto* second = OnScreen<TBlockSetup>(owner, 1000, 0, "second = 2");
  Into<TBlockExecute>(*second, "ignored()");
  EXPECT_EQ(owner.Code(), "first = 1");
  Into<TBlockExecute>(*first, "print(first)");
  EXPECT_EQ(owner.Code(), "first = 1\r\nprint(first)");
}

// else sits at the if's own level and each branch's body one tab deeper, here with a loop nested
// two tabs in.
TEST(CodeGenerationTest, IfElseBranchesGoOneLevelDeeper) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 0, 0);
  auto* choice = Into<TBlockIfElse>(*setup, "if button.value() == 0:");
  Into<TBlockExecute>(choice->IfPart(), "led.on()");
  auto* loop = Into<TBlockWhile>(choice->ElsePart(), "while n < 3:");
  Into<TBlockExecute>(*loop, "n += 1");
  EXPECT_EQ(owner.Code(),
            "if button.value() == 0:\r\n"
            "\tled.on()\r\n"
            "else:\r\n"
            "\twhile n < 3:\r\n"
            "\t\tn += 1");
}

}  // namespace
}  // namespace blocks::testing
