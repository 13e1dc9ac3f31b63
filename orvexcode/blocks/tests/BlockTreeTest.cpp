/*
 * Checks the block tree's layout, editing, hit-testing and drawing through a test owner that hosts
 * a block screen and records painter calls. The tree builder helpers place a block on the screen
 * at a point or append it into a container with a code text. Each test then reads back positions,
 * sizes, child order, selection or drawn primitives. Containers are 400 wide with a 32-pixel
 * header, left bar and bottom bar. Each nesting level narrows its children by 32, and heights are
 * recomputed upward as children come and go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TestOwner.h"
#include "TreeBuilder.h"

namespace blocks::testing {
namespace {

// An execute block is one 32-high row, and an empty container is 96 high (header, empty body,
// bottom bar). An empty if-else is 160 because its two 96-high parts overlap by 32.
TEST(BlockTreeTest, KindsAreBuiltWithTheirIconColourAndSize) {
  TTestOwner owner;
  struct TCase {
    const char* Description;
    TBlockType Type;
    int32_t Icon;
    TColor Fill;
    TColor Caption;
    int32_t Height;
    const char* ClassName;
  } cases[] = {
      {"setup", TBlockType::Setup, 0, RGBColor(0x4F, 0x88, 0x49), clWhite, 96, "TBlockSetup"},
      {"execute", TBlockType::Execute, 1, RGBColor(0xE7, 0xF0, 0xED), clBlack, 32, "TBlockExecute"},
      {"if", TBlockType::If, 2, RGBColor(0x49, 0x6E, 0xA0), clWhite, 96, "TBlockIf"},
      {"if-else", TBlockType::IfElse, 3, RGBColor(0x49, 0x6E, 0xA0), clWhite, 160, "TBlockIfElse"},
      {"while", TBlockType::While, 4, RGBColor(0xE2, 0x97, 0x09), clWhite, 96, "TBlockWhile"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Description);
    auto block = MakeBlock(c.Type, &owner);
    EXPECT_EQ(block->IconIndex(), c.Icon);
    EXPECT_EQ(block->Color(), c.Fill);
    EXPECT_EQ(block->TitleColor(), c.Caption);
    EXPECT_EQ(block->Width(), 400);
    EXPECT_EQ(block->Height(), c.Height);
    EXPECT_STREQ(block->ClassName(), c.ClassName);
  }
}

// Areas are in block-local coordinates, so the left bar spans the empty 32-high body between
// header and bottom bar. The top hit area is a child laid over the header right of the left bar,
// 400 - 32 = 368 wide.
TEST(BlockTreeTest, ContainerHasHeaderLeftBarAndBottomBarAndATopHitArea) {
  TTestOwner owner;
  TBlockWhile block(&owner);
  ASSERT_EQ(block.BlockArea().size(), 3u);
  EXPECT_EQ(block.BlockArea()[0], (TRect{0, 0, 400, 32}));
  EXPECT_EQ(block.BlockArea()[1], (TRect{0, 32, 32, 64}));
  EXPECT_EQ(block.BlockArea()[2], (TRect{0, 64, 400, 96}));
  EXPECT_EQ(block.TopHitArea()->LocalX(), 32);
  EXPECT_EQ(block.TopHitArea()->Width(), 368);
  EXPECT_EQ(block.TopHitArea()->Parent(), &block);

  TBlockExecute plain(&owner);
  ASSERT_EQ(plain.BlockArea().size(), 1u);
  EXPECT_EQ(plain.BlockArea()[0], (TRect{0, 0, 400, 32}));
}

// Traced: first sits under the header at (32,32) and loop follows at 64. inner is 368 - 32 = 336
// wide, so loop is 32 + 32 + 32 = 96 high and setup is 32 + 32 + 96 + 32 = 192. inner's screen x
// adds both left bars and y adds loop's offset and header: 10 + 32 + 32 = 74 and 20 + 64 + 32 =
// 116.
TEST(BlockTreeTest, ChildrenStackInTheBodyAndTheContainerGrows) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 10, 20);
  auto* first = Into<TBlockExecute>(*setup, "a = 1");
  auto* loop = Into<TBlockWhile>(*setup, "while True:");
  auto* inner = Into<TBlockExecute>(*loop, "a += 1");

  EXPECT_EQ(first->LocalX(), 32);
  EXPECT_EQ(first->LocalY(), 32);
  EXPECT_EQ(first->Width(), 368);
  EXPECT_EQ(loop->LocalY(), 64);
  EXPECT_EQ(loop->Width(), 368);
  EXPECT_EQ(inner->Width(), 336);
  EXPECT_EQ(loop->Height(), 64 + 32);
  EXPECT_EQ(setup->Height(), 64 + 32 + 96);
  EXPECT_EQ(setup->BlockArea()[1], (TRect{0, 32, 32, 192 - 32}));
  EXPECT_EQ(setup->BlockArea()[2], (TRect{0, 160, 400, 192}));
  EXPECT_EQ(inner->X(), 10 + 32 + 32);
  EXPECT_EQ(inner->Y(), 20 + 64 + 32);

  // Taking the child out shrinks both levels again.
  auto removed = loop->Remove(inner);
  // Remove returns the detached block as the owning pointer.
  ASSERT_EQ(removed.get(), inner);
  EXPECT_EQ(inner->Parent(), nullptr);
  EXPECT_EQ(loop->Height(), 96);
  EXPECT_EQ(setup->Height(), 64 + 32 + 96);
}

// The else part starts on the if part's bottom bar, at its height minus 32, which is 96 - 32 = 64
// when empty. Two children make the if part 32 + 64 + 32 = 128, moving the else part to 96 and the
// block to 128 + 96 - 32 = 192.
TEST(BlockTreeTest, IfElseOverlaysTheElseHeaderOnTheIfBottomBar) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 0, 0);
  auto* choice = Into<TBlockIfElse>(*setup, "if x:");
  EXPECT_EQ(choice->ElsePart().LocalY(), 64);
  EXPECT_EQ(choice->ElsePart().Title(), "아니면");
  EXPECT_TRUE(choice->IfPart().IsChildOfIfElse());
  EXPECT_EQ(choice->Width(), 368);
  EXPECT_EQ(choice->IfPart().Width(), 368);

  Into<TBlockExecute>(choice->IfPart(), "a()");
  Into<TBlockExecute>(choice->IfPart(), "b()");
  EXPECT_EQ(choice->IfPart().Height(), 128);
  EXPECT_EQ(choice->ElsePart().LocalY(), 96);
  EXPECT_EQ(choice->Height(), 128 + 96 - 32);
  EXPECT_EQ(setup->Height(), 64 + choice->Height());
}

// Add places the new block right after the target child, and the top hit area places it first.
// Traced: a,b then a,c,b then d,a,c,b then e,d,a,c,b.
TEST(BlockTreeTest, AddInsertsAfterTheTargetOrFirstForTheTopHitArea) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 0, 0);
  auto* a = Into<TBlockExecute>(*setup, "a");
  auto* b = Into<TBlockExecute>(*setup, "b");
  auto* c = NewBlock<TBlockExecute>(owner, "c");
  setup->Add(a, c);
  auto* d = NewBlock<TBlockExecute>(owner, "d");
  setup->Add(setup->TopHitArea(), d);
  auto* e = NewBlock<TBlockExecute>(owner, "e");
  setup->Add(nullptr, e);  // a target that is no child inserts first
  ASSERT_EQ(setup->Count(), 5u);
  const TBlockBase* expected[] = {e, d, a, c, b};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(setup->Block(i), expected[i]) << i;

  // Moving a block between containers moves its ownership and re-lays out both.
  auto* loop = Into<TBlockWhile>(*setup, "while True:");
  // setup now holds e, d, c, b and the loop, whose body is a: 32 + 4 * 32 + 96 + 32.
  loop->Add(loop->TopHitArea(), a);
  EXPECT_EQ(a->Parent(), loop);
  EXPECT_EQ(setup->IndexOf(a), -1);
  EXPECT_EQ(loop->Height(), 96);
  EXPECT_EQ(setup->Height(), 64 + 4 * 32 + 96);
}

// Adding a block into its own descendant is refused, so outer stays on the screen and inner stays
// empty.
TEST(BlockTreeTest, ABlockIsNeverAddedIntoItself) {
  TTestOwner owner;
  auto* outer = OnScreen<TBlockWhile>(owner, 0, 0);
  auto* inner = Into<TBlockIf>(*outer, "if x:");
  inner->Add(inner->TopHitArea(), outer);
  EXPECT_EQ(outer->Parent(), &owner.BlockScreen());
  EXPECT_EQ(inner->Count(), 0u);
}

// Adding to the screen keeps the block's screen position, restores the top-level width of 400 and
// narrows its children to 368. The block goes after all others on the screen, and setup is left an
// empty 96.
TEST(BlockTreeTest, ScreenAddDetachesToTheTopLevelInPlaceAt400Wide) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 100, 50);
  auto* loop = Into<TBlockWhile>(*setup);
  auto* inner = Into<TBlockIf>(*loop);
  const int32_t x = loop->X(), y = loop->Y();
  owner.BlockScreen().Add(nullptr, loop);
  EXPECT_EQ(loop->Parent(), &owner.BlockScreen());
  EXPECT_EQ(loop->X(), x);
  EXPECT_EQ(loop->Y(), y);
  EXPECT_EQ(loop->Width(), 400);
  EXPECT_EQ(inner->Width(), 368);
  EXPECT_EQ(owner.BlockScreen().Block(owner.BlockScreen().Count() - 1), loop);
  EXPECT_EQ(setup->Height(), 96);
}

// Built on the screen, level4 in level3's else part is 400 - 3 * 32 = 304 wide. Moving level1 into
// setup takes 32 more from every level, while the left bar stays 32 wide.
TEST(BlockTreeTest, NestedContainersNarrowBy32PerLevel) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 0, 0);
  auto* level1 = OnScreen<TBlockWhile>(owner, 500, 0);
  auto* level2 = Into<TBlockIf>(*level1);
  auto* level3 = Into<TBlockIfElse>(*level2);
  auto* level4 = Into<TBlockExecute>(level3->ElsePart());
  EXPECT_EQ(level4->Width(), 400 - 32 - 32 - 32);

  setup->Add(setup->TopHitArea(), level1);
  EXPECT_EQ(level1->Width(), 368);
  EXPECT_EQ(level2->Width(), 336);
  EXPECT_EQ(level3->Width(), 304);
  EXPECT_EQ(level3->ElsePart().Width(), 304);
  EXPECT_EQ(level4->Width(), 272);
  EXPECT_EQ(level2->BlockArea()[1].Right - level2->BlockArea()[1].Left, 32);
}

// choice sits at (32,32) and inIf at y 64..96, while the else part starts at 96 with inElse at
// 128..160. Points on either part's own frame resolve to the if-else block rather than the part.
// The loose block's right and bottom edges count as inside.
TEST(BlockTreeTest, SelectBlockFindsTheInnermostBlockUnderThePoint) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 0, 0);
  auto* choice = Into<TBlockIfElse>(*setup, "if x:");
  auto* inIf = Into<TBlockExecute>(choice->IfPart(), "a()");
  auto* inElse = Into<TBlockExecute>(choice->ElsePart(), "b()");
  auto* loose = OnScreen<TBlockExecute>(owner, 1000, 0);
  TBlockScreen& screen = owner.BlockScreen();
  struct TCase {
    const char* Description;
    int32_t X, Y;
    TBlockBase* Expected;
  } cases[] = {
      {"setup header", 10, 10, setup},
      {"setup left bar", 5, 100, setup},
      {"if-else header", 50, 40, choice},
      {"if part left bar maps to the if-else block", 40, 80, choice},
      {"else header under the if bottom bar maps to the if-else block", 200, 110, choice},
      {"else bottom bar maps to the if-else block", 200, 170, choice},
      {"child of the if part", 100, 70, inIf},
      {"child of the else part", 100, 140, inElse},
      {"loose block", 1010, 10, loose},
      {"right of the loose block, inclusive edge", 1400, 32, loose},
      {"empty canvas", 800, 800, nullptr},
  };
  for (const TCase& c : cases) EXPECT_EQ(screen.SelectBlock(c.X, c.Y), c.Expected) << c.Description;
}

// A container's top hit area is the lower half of its header right of the left bar. Each block
// inside a container offers a strip along its lower part, meaning "place after this block". A
// top-level block offers no strip of its own, though a loose container keeps its top hit area.
// exec starts at x 32 and its strip is inset one pixel, so 33 is its first column.
TEST(BlockTreeTest, FindHitAreaOffersStripsBelowInnerBlocksAndTheTopHitArea) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 0, 0);
  auto* exec = Into<TBlockExecute>(*setup, "a()");
  auto* loop = Into<TBlockWhile>(*setup, "while True:");
  auto* loose = OnScreen<TBlockExecute>(owner, 1000, 0);
  auto* looseLoop = OnScreen<TBlockWhile>(owner, 1000, 300);
  TBlockScreen& screen = owner.BlockScreen();
  struct TCase {
    const char* Description;
    int32_t X, Y;
    TBlockBase* Expected;
  } cases[] = {
      {"setup top hit area, lower half of the header", 100, 20, setup->TopHitArea()},
      {"setup header, upper half", 100, 10, nullptr},
      {"setup header, left bar part", 20, 20, nullptr},
      {"lower strip of the inner execute block", 100, 60, exec},
      {"upper half of the inner execute block", 100, 40, nullptr},
      {"top hit area of the inner while block", 100, 84, loop->TopHitArea()},
      {"lower strip of the inner while block", 100, 150, loop},
      {"a top-level container's own strip", 100, 180, nullptr},
      {"a plain block on the screen is no target", 1100, 20, nullptr},
      {"top hit area of a loose container", 1100, 320, looseLoop->TopHitArea()},
      {"strip edge is inclusive", 33, 60, exec},
      {"one pixel inset on the left", 32, 60, nullptr},
  };
  (void)loose;
  for (const TCase& c : cases) EXPECT_EQ(screen.FindHitArea(c.X, c.Y), c.Expected) << c.Description;
}

// Pressing the loop's header selects the loop and every block in it. Selected blocks offer empty
// hit areas, so the dragged subtree can't be its own target. The move shifts the grab by (50,20),
// putting inner at 32 + 50 = 82 and 32 + 20 = 52.
TEST(BlockTreeTest, ASelectedSubtreeOffersNoTargetsAndMovesByOneOffset) {
  TTestOwner owner;
  auto* loop = OnScreen<TBlockWhile>(owner, 0, 0);
  auto* inner = Into<TBlockExecute>(*loop, "x()");
  owner.PressAt(10, 10);
  EXPECT_TRUE(inner->Selected());
  EXPECT_TRUE(loop->TopHitArea()->Selected());
  EXPECT_TRUE(loop->HitArea().IsEmpty());
  EXPECT_TRUE(inner->HitArea().IsEmpty());
  EXPECT_EQ(owner.BlockScreen().FindHitArea(100, 20), nullptr);
  EXPECT_EQ(owner.BlockScreen().FindHitArea(100, 60), nullptr);
  owner.MoveTo(60, 30);
  EXPECT_EQ(loop->X(), 50);
  EXPECT_EQ(inner->X(), 82);
  EXPECT_EQ(inner->Y(), 52);
}

// For a loop at (10,20), the left bar's local rows 32..64 become 52..84 and are widened to 50..88.
// Icons sit one pixel inside the corner and captions 36 right and 9 down: 46,29 for the loop and
// 78,61 for exec. A container's frame, icon and caption are drawn before its children.
TEST(BlockTreeTest, DrawingFollowsTheFrameRules) {
  TTestOwner owner;
  auto* loop = OnScreen<TBlockWhile>(owner, 10, 20);
  loop->SetTitle("while");
  auto* exec = Into<TBlockExecute>(*loop, "x()");
  exec->SetTitle("run");
  owner.FPainter.Calls.clear();
  owner.BlockScreen().Draw();
  const std::vector<std::string> expected = {
      // header and bottom bar with silver outlines in the fill colour
      "rect 10,20,410,52 C0C0C0 0997E2",
      "rect 10,84,410,116 C0C0C0 0997E2",
      // the left bar widened 2 up and 4 down, outlined in its own colour
      "rect 10,50,42,88 0997E2 0997E2",
      "line 10,48-10,88 C0C0C0",
      "line 42,51-42,85 C0C0C0",
      "icon 4 11,21",
      "text 46,29 while FFFFFF",
      "rect 42,52,410,84 C0C0C0 EDF0E7",
      "icon 1 43,53",
      "text 78,61 run 000000",
  };
  EXPECT_EQ(owner.FPainter.Calls, expected);
}

// While a block is dragged, its drop target shows a red bar inside the target's strip; the bar stays
// below the captions, so that the student still reads which block the dragged one will follow.
TEST(BlockTreeTest, TheDropBarLiesInTheTargetsStripBelowTheCaptions) {
  struct TTree {
    TBlockSetup* Setup;
    TBlockWhile* Loop;
    TBlockExecute* Step;
    TBlockIfElse* Choice;
  };
  // Builds a fresh tree for each case, so one case's drag leaves nothing for the next.
  const auto build = [](TTestOwner& AOwner) {
    TTree tree{};
    tree.Setup = OnScreen<TBlockSetup>(AOwner, 0, 0);
    tree.Setup->SetTitle("setup");
    tree.Loop = Into<TBlockWhile>(*tree.Setup, "while True:");
    tree.Loop->SetTitle("forever");
    tree.Step = Into<TBlockExecute>(*tree.Loop, "x()");
    tree.Step->SetTitle("step");
    tree.Choice = Into<TBlockIfElse>(*tree.Setup, "if y:");
    tree.Choice->SetTitle("choose");
    return tree;
  };
  struct TCase {
    const char* Description;
    std::function<TBlockBase*(const TTree&)> Target;
  } cases[] = {
      {"a block inside a container", [](const TTree& ATree) { return ATree.Step; }},
      {"the first place of a container, on its header", [](const TTree& ATree) { return ATree.Loop->TopHitArea(); }},
      {"the first place of an else part, on its header",
       [](const TTree& ATree) { return ATree.Choice->ElsePart().TopHitArea(); }},
      {"below a container inside a container", [](const TTree& ATree) { return ATree.Loop; }},
      {"below an if-else block", [](const TTree& ATree) { return ATree.Choice; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Description);
    TTestOwner owner;
    const TTree tree = build(owner);
    TBlockBase* target = c.Target(tree);
    const TRect strip = target->HitArea();
    OnScreen<TBlockExecute>(owner, 600, 700, "y()");
    // Grabs the block 10 pixels into its corner, and Flush carries out the posted detach before
    // the move.
    owner.PressAt(610, 710);
    owner.Flush();
    // The dragged block's corner lands in the target's strip, right of the captions.
    owner.MoveTo(610 + strip.Right - 60 - 600, 710 + strip.Top + 2 - 700);
    ASSERT_EQ(owner.Target(), target);
    owner.FPainter.Calls.clear();
    owner.BlockScreen().Draw();
    const auto& red = owner.FPainter.RedFills;
    ASSERT_EQ(red.size(), 1u);
    const TRect bar = red.front();
    EXPECT_TRUE(bar.Left >= strip.Left && bar.Right <= strip.Right && bar.Top >= strip.Top && bar.Bottom <= strip.Bottom)
        << "the bar lies in the strip";
    EXPECT_GE(bar.Bottom - bar.Top, 3) << "the bar is seen";
    for (const TRect& text : owner.FPainter.TextBoxes) {
      // Filled rows are Top to Bottom - 1 for the bar, Top to Bottom - 1 for a caption.
      const bool sameColumns = text.Left >= bar.Left && text.Left < bar.Right;
      // Rows are compared as half-open ranges, while columns only test whether the caption's left
      // edge falls under the bar.
      const bool sameRows = text.Top < bar.Bottom && bar.Top < text.Bottom;
      EXPECT_FALSE(sameColumns && sameRows) << "the bar covers a caption at " << text.Left << "," << text.Top;
    }
  }
}

}  // namespace
}  // namespace blocks::testing
