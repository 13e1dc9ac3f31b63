/*
 * Drives press, move and release through the test owner and checks what the block window posts and
 * when. A press on a block posts a request to move it onto the screen, which runs only when the
 * owner flushes its queue. The drop follows the last move rather than the release point. A reload
 * drops pending requests, and the canvas only grows.
 */
#include <gtest/gtest.h>

#include "TestOwner.h"
#include "TraceCapture.h"
#include "TreeBuilder.h"

namespace blocks::testing {
namespace {

TEST(DragProtocolTest, PressingEmptyCanvasChangesNothingAndPostsNothing) {
  TTestOwner owner;
  OnScreen<TBlockSetup>(owner, 5, 5);
  owner.PressAt(900, 900);
  EXPECT_EQ(owner.Selected(), nullptr);
  EXPECT_TRUE(owner.Posted.empty());
  EXPECT_EQ(owner.Invalidations, 0);
  owner.MoveTo(950, 950);
  owner.ReleaseAt(950, 950);
  EXPECT_TRUE(owner.Posted.empty());
}

TEST(DragProtocolTest, PressPostsTheDetachAndTracesTheGrabbedClass) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 0, 0);
  auto* exec = Into<TBlockExecute>(*setup, "x()");
  foundation::TTraceCapture capture;
  owner.PressAt(100, 40);
  ASSERT_EQ(owner.Posted.size(), 1u);
  EXPECT_EQ(owner.Posted.front().FSelected, exec);
  EXPECT_EQ(owner.Posted.front().FTarget, &owner.BlockScreen());
  // Posted, not yet carried out: the block is still in its container.
  EXPECT_EQ(exec->Parent(), setup);
  owner.Flush();
  EXPECT_EQ(exec->Parent(), &owner.BlockScreen());
  EXPECT_EQ(capture.Matching("TBlockCoding.MouseDown - FSelected: TBlockExecute").size(), 1u);
  EXPECT_EQ(capture.Matching("TBlockCoding.do_WM_ADDBLOCK - FTarget: TBlockScreen, FSelected: TBlockExecute").size(),
            1u);
}

// The press grabs 10 pixels into the block, so the move to (150,170) puts it at (140,160). The
// release at (400,400) adds no further move.
TEST(DragProtocolTest, TheLastMovePositionCountsNotTheRelease) {
  TTestOwner owner;
  auto* exec = OnScreen<TBlockExecute>(owner, 100, 100, "x()");
  owner.PressAt(110, 110);
  owner.Flush();
  owner.MoveTo(150, 170);
  owner.ReleaseAt(400, 400);
  owner.Flush();
  EXPECT_EQ(exec->X(), 140);
  EXPECT_EQ(exec->Y(), 160);
  EXPECT_FALSE(exec->Selected());
  EXPECT_EQ(owner.Selected(), nullptr);
}

TEST(DragProtocolTest, AMoveRequestMadeBeforeAReloadIsDropped) {
  TTestOwner owner;
  auto* setup = OnScreen<TBlockSetup>(owner, 0, 0);
  Into<TBlockExecute>(*setup, "x()");
  owner.PressAt(100, 40);
  owner.BlockScreen().LoadFromText("[]");
  owner.Flush();  // would touch destroyed blocks if it were carried out
  EXPECT_EQ(owner.BlockScreen().Count(), 0u);
  EXPECT_EQ(owner.Selected(), nullptr);
}

// Dragging from (20,20) to (1020,920) moves the block to (1010,910). At 400 wide and 32 high it
// ends at 1410 and 942, which become the canvas size, and dragging back leaves that size.
TEST(DragProtocolTest, TheCanvasGrowsToTheDroppedBlockAndNeverShrinks) {
  TTestOwner owner(1000, 800);
  auto* exec = OnScreen<TBlockExecute>(owner, 10, 10, "x()");
  owner.Drag(20, 20, 1020, 920);
  EXPECT_EQ(exec->Right(), 1410);
  EXPECT_EQ(owner.CanvasWidth(), 1410);
  EXPECT_EQ(owner.CanvasHeight(), 942);
  owner.Drag(1020, 920, 20, 20);
  EXPECT_EQ(owner.CanvasWidth(), 1410);
  EXPECT_EQ(owner.CanvasHeight(), 942);
}

}  // namespace
}  // namespace blocks::testing
