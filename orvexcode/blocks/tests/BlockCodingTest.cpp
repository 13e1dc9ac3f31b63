#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "QtTestApp.h"
#include "TreeBuilder.h"
#include "orvexcode/blocks/BlockCoding.h"

namespace blocks::testing {
namespace {

struct TPanelFixture : ::testing::Test, foundation::TQtApplicationFirst {

  // A press at AFrom, one move to ATo and a release there, as the mouse does it; the posted moves
  // then run in Qt's event loop.
  void Drag(QPoint AFrom, QPoint ATo) {
    QTest::mousePress(&panel, Qt::LeftButton, {}, AFrom);
    QTest::mouseMove(&panel, ATo);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, ATo);
    QCoreApplication::processEvents();
  }
  // Drags ABlock so that its top-left corner lands on ACorner.
  void DragCornerTo(TBlockBase* ABlock, QPoint ACorner) {
    const QPoint grip(ABlock->X() + 200, ABlock->Y() + 8);
    Drag(grip, grip + ACorner - QPoint(ABlock->X(), ABlock->Y()));
  }

  TBlockCoding panel;
};

TEST_F(TPanelFixture, DraggingExecuteBlocksIntoAWhileInsideSetupGivesTheProgram) {
  auto* setup = OnScreen<TBlockSetup>(panel, 5, 5, "from machine import Pin\\nimport time");
  setup->SetCodeText("from machine import Pin\nimport time\nled = Pin(2, Pin.OUT)");
  auto* loop = Into<TBlockWhile>(*setup, "while True:");
  auto* toggle = OnScreen<TBlockExecute>(panel, 600, 400, "led.value(not led.value())");
  auto* pause = OnScreen<TBlockExecute>(panel, 600, 500, "time.sleep(0.5)");

  // Onto the lower half of the while block's header, right of its left bar: its first child.
  DragCornerTo(toggle, {loop->X() + 60, loop->Y() + 20});
  ASSERT_EQ(toggle->Parent(), loop);
  // Below the first child: it follows it.
  DragCornerTo(pause, {toggle->X() + 60, toggle->Bottom() - 8});
  ASSERT_EQ(pause->Parent(), loop);
  EXPECT_EQ(panel.Code(),
            "from machine import Pin\r\n"
            "import time\r\n"
            "led = Pin(2, Pin.OUT)\r\n"
            "while True:\r\n"
            "\tled.value(not led.value())\r\n"
            "\ttime.sleep(0.5)");
  EXPECT_EQ(toggle->Width(), 400 - 64);
}

// Drops as a student makes them: the block held by its caption and let go where it looks right.
// None of these puts the block's top-left corner into the 16-pixel strip of the block it follows.
struct TDropFixture : ::testing::Test, foundation::TQtApplicationFirst {};

TEST_F(TDropFixture, ABlockLetGoNearWhereItShouldGoJoinsThere) {
  struct TCase {
    const char* Description;
    int CornerDx, CornerDy;  // where the dropped block's top-left corner lands, from the end of "a = 1"
    int GripX;               // where along the caption the block is held
    bool Joins;
  } cases[] = {
      {"a small gap below the block it follows", 0, 4, 200, true},
      {"a visible gap, nearer to it than to the loop's end", 0, 14, 200, true},
      {"held far right, its left edge left of the loop", -60, 4, 380, true},
      {"held at its left end, dropped a little low", 20, 12, 20, true},
      {"well below everything", 0, 70, 200, false},
  };
  for (const TCase& c : cases) {
    TBlockCoding panel;
    auto* setup = OnScreen<TBlockSetup>(panel, 5, 5, "import time");
    auto* loop = Into<TBlockWhile>(*setup, "while True:");
    auto* first = Into<TBlockExecute>(*loop, "a = 1");
    auto* moved = OnScreen<TBlockExecute>(panel, 700, 600, "b = 2");
    // The end of "a = 1" on the canvas: its left edge, its bottom.
    const QPoint end(first->X(), first->Bottom());
    const QPoint grip(moved->X() + c.GripX, moved->Y() + 16);
    const QPoint release = grip + (end + QPoint(c.CornerDx, c.CornerDy)) - QPoint(moved->X(), moved->Y());
    QTest::mousePress(&panel, Qt::LeftButton, {}, grip);
    // A hand moves in steps; the last position counts.
    QTest::mouseMove(&panel, (grip + release) / 2);
    QTest::mouseMove(&panel, release);
    const bool marked = panel.Target() != nullptr;
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, release);
    QCoreApplication::processEvents();
    EXPECT_EQ(marked, c.Joins) << c.Description << ": the insertion mark shows while the block is held there";
    if (c.Joins) {
      EXPECT_EQ(moved->Parent(), loop) << c.Description;
      EXPECT_EQ(panel.Code(), "import time\r\nwhile True:\r\n\ta = 1\r\n\tb = 2") << c.Description;
    } else {
      EXPECT_EQ(moved->Parent(), &panel.BlockScreen()) << c.Description;
      EXPECT_EQ(panel.Code(), "import time\r\nwhile True:\r\n\ta = 1") << c.Description;
    }
  }
}

TEST_F(TPanelFixture, AClickOnANestedBlockDetachesItInPlace400Wide) {
  auto* setup = OnScreen<TBlockSetup>(panel, 5, 5, "import time");
  auto* loop = Into<TBlockWhile>(*setup, "while True:");
  auto* pause = Into<TBlockExecute>(*loop, "time.sleep(1)");
  const QPoint corner(pause->X(), pause->Y());
  ASSERT_EQ(pause->Width(), 336);
  QTest::mouseClick(&panel, Qt::LeftButton, {}, corner + QPoint(100, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(pause->Parent(), &panel.BlockScreen());
  EXPECT_EQ(QPoint(pause->X(), pause->Y()), corner);
  EXPECT_EQ(pause->Width(), 400);
  EXPECT_EQ(panel.Code(), "import time\r\nwhile True:\r\n\tpass");
}

TEST_F(TPanelFixture, TheDetachIsPostedAndCarriedOutBeforeTheNextPointerEvent) {
  auto* setup = OnScreen<TBlockSetup>(panel, 5, 5);
  auto* exec = Into<TBlockExecute>(*setup, "x = 1");
  QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(exec->X() + 50, exec->Y() + 5));
  EXPECT_EQ(panel.PendingCount(), 1u);
  EXPECT_EQ(exec->Parent(), setup);
  QTest::mouseMove(&panel, QPoint(exec->X() + 300, exec->Y() + 300));
  EXPECT_EQ(panel.PendingCount(), 0u);
  EXPECT_EQ(exec->Parent(), &panel.BlockScreen());
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(exec->X() + 300, exec->Y() + 300));
}

TEST_F(TPanelFixture, PressingEmptyCanvasPostsNothing) {
  OnScreen<TBlockSetup>(panel, 5, 5);
  QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(1000, 900));
  EXPECT_EQ(panel.PendingCount(), 0u);
  EXPECT_EQ(panel.Selected(), nullptr);
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(1000, 900));
}

TEST_F(TPanelFixture, ADropWithoutTargetLeavesTheBlockLooseAndOutsideTheProgram) {
  auto* setup = OnScreen<TBlockSetup>(panel, 5, 5, "a = 1");
  auto* exec = Into<TBlockExecute>(*setup, "b = 2");
  ASSERT_EQ(panel.Code(), "a = 1\r\nb = 2");
  Drag(QPoint(exec->X() + 50, exec->Y() + 5), QPoint(900, 700));
  EXPECT_EQ(exec->Parent(), &panel.BlockScreen());
  EXPECT_EQ(panel.Code(), "a = 1");
  EXPECT_EQ(QPoint(exec->X(), exec->Y()), QPoint(900 - 50, 700 - 5));
}

TEST_F(TPanelFixture, TheCanvasGrowsAndNeverShrinks) {
  auto* exec = OnScreen<TBlockExecute>(panel, 5, 5, "x()");
  ASSERT_EQ(panel.size(), QSize(1920, 1080));
  Drag(QPoint(15, 15), QPoint(1910, 1200));
  EXPECT_EQ(panel.size(), QSize(exec->Right(), exec->Bottom()));
  EXPECT_EQ(panel.size(), QSize(1900 + 400, 1190 + 32));
  EXPECT_EQ(panel.Bitmap().size(), panel.size());
  Drag(QPoint(1910, 1200), QPoint(15, 15));
  EXPECT_EQ(panel.size(), QSize(2300, 1222));
}

TEST_F(TPanelFixture, NestedContainersNarrowBy32PerLevel) {
  auto* setup = OnScreen<TBlockSetup>(panel, 5, 5);
  auto* outer = OnScreen<TBlockWhile>(panel, 600, 300, "while True:");
  auto* middle = Into<TBlockIf>(*outer, "if a:");
  auto* inner = Into<TBlockIfElse>(*middle, "if b:");
  auto* leaf = Into<TBlockExecute>(inner->IfPart(), "c()");
  DragCornerTo(outer, {setup->X() + 60, setup->Y() + 20});
  ASSERT_EQ(outer->Parent(), setup);
  EXPECT_EQ(outer->Width(), 368);
  EXPECT_EQ(middle->Width(), 336);
  EXPECT_EQ(inner->Width(), 304);
  EXPECT_EQ(leaf->Width(), 272);
  EXPECT_EQ(panel.Code(), "while True:\r\n\tif a:\r\n\t\tif b:\r\n\t\t\tc()\r\n\t\telse:\r\n\t\t\tpass");
}

TEST_F(TPanelFixture, DrawingFillsFramesHidesSeamsAndMarksTheTarget) {
  const TImageList icons = {QImage(30, 30, QImage::Format_ARGB32), QImage(30, 30, QImage::Format_ARGB32)};
  const_cast<QImage&>(icons[0]).fill(QColor(0, 0, 255));
  const_cast<QImage&>(icons[1]).fill(Qt::transparent);
  panel.SetImageList(&icons);
  auto* setup = OnScreen<TBlockSetup>(panel, 10, 10);
  auto* child = Into<TBlockExecute>(*setup, "x()");
  child->SetTitle("on");
  auto* loose = OnScreen<TBlockExecute>(panel, 600, 600, "y()");
  panel.RenderBitmap();
  // The child's caption with the canvas font, left of where the dragged block will come.
  const QRect caption(child->X() + 36, child->Y() + panel.TitleTop(), 20, panel.Painter().TextHeight("["));
  const QImage captionBefore = panel.Bitmap().copy(caption);
  const QImage& image = panel.Bitmap();
  const QRgb green = qRgb(0x4F, 0x88, 0x49), silver = qRgb(0xC0, 0xC0, 0xC0), white = qRgb(255, 255, 255);
  struct TCase {
    const char* Description;
    int X, Y;
    QRgb Expected;
  } cases[] = {
      {"outline of the header", 10, 10, silver},
      {"inside of the header, right of the caption area", 380, 20, green},
      {"icon 0 at (X + 1, Y + 1)", 12, 12, qRgb(0, 0, 255)},
      {"the header's lower border is hidden over the left bar", 20, 41, green},
      {"the left bar has no border between it and the bottom bar", 20, 74, green},
      {"silver line at the left edge of the bar", 10, 60, silver},
      {"silver line at the bar's inner edge", 42, 60, silver},
      {"the child's fill", 200, 55, qRgb(0xE7, 0xF0, 0xED)},
      {"background", 900, 300, white},
  };
  for (const TCase& c : cases) EXPECT_EQ(image.pixel(c.X, c.Y), c.Expected) << c.Description;

  // While the loose block is dragged with its corner over the child's strip, the strip is red.
  QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(610, 610));
  QTest::mouseMove(&panel, QPoint(610 + 100 - 600, 610 + 60 - 600));
  panel.RenderBitmap();
  ASSERT_NE(panel.Target(), nullptr);
  // Between the child's icon and the dragged block.
  EXPECT_EQ(panel.Bitmap().pixel(85, 70), qRgb(255, 0, 0));
  EXPECT_EQ(panel.Bitmap().pixel(200, 50), qRgb(0xE7, 0xF0, 0xED));
  EXPECT_EQ(panel.Bitmap().copy(caption), captionBefore) << "the drop bar leaves the target's caption readable";
  // The dragged block is see-through: the bar shows under it, reddening its light fill.
  const QRgb underDragged = panel.Bitmap().pixel(200, 70);
  EXPECT_GT(qRed(underDragged), qGreen(underDragged) + 30) << std::hex << underDragged;
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(110, 70));
  QCoreApplication::processEvents();
  EXPECT_EQ(loose->Parent(), setup);
}

}  // namespace
}  // namespace blocks::testing
