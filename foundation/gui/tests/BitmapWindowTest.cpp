/*
 * Tests TBitmapWindow on a 1024 x 768 panel that fills a form placed at (100, 100): composing the
 * skin, edge zones and cursors, resizing by dragging an edge, moving when ActiveMouse is off, and
 * an empty skin. The skin has 40 x 40 cells, each in its own colour with a magenta marker at its
 * top-left, so the markers show where each tile was drawn. The fixture sends mouse events whose
 * global position is the local one plus the form's offset.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "QtTestApp.h"
#include "foundation/gui/BitmapWindow.h"

namespace foundation {
namespace {

// Columns and rows 0 to 2 give the red and green values 20, 90 and 160.
QRgb CellColour(int AColumn, int ARow) { return qRgb(20 + 70 * AColumn, 20 + 70 * ARow, 128); }
const QRgb kMarker = qRgb(255, 0, 255);

// A 120 x 120 skin whose nine cells have their own colours and a marker pixel at their top-left.
QImage Skin() {
  QImage skin(120, 120, QImage::Format_ARGB32);
  for (int y = 0; y < 120; ++y) {
    // Markers sit at every multiple of 40 on both axes, nine in all.
    for (int x = 0; x < 120; ++x) skin.setPixel(x, y, x % 40 == 0 && y % 40 == 0 ? kMarker : CellColour(x / 40, y / 40));
  }
  return skin;
}

struct TWindowFixture : TQtApplicationFirst {
  TWindowFixture() {
    QtTestApp();
    form.setGeometry(100, 100, 1024, 768);
    panel = new TBitmapWindow(&form);
    panel->setGeometry(0, 0, 1024, 768);
    panel->SetBitmap(Skin());
    panel->SetActiveMouse(true);
  }
  void Mouse(QEvent::Type AType, QPoint APoint, Qt::MouseButtons AButtons, Qt::KeyboardModifiers AModifiers = {}) {
    const QPoint global = APoint + QPoint(100, 100);
    // Moves report no changing button, presses and releases report the left one; AButtons is the
    // set held.
    QMouseEvent event(AType, APoint, global, AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, AButtons,
                      AModifiers);
    QApplication::sendEvent(panel, &event);
  }
  QWidget form;
  TBitmapWindow* panel;
};

TEST(BitmapWindowTest, TheSkinIsComposedFromItsNineCells) {
  TWindowFixture f;
  const QImage& image = f.panel->InternalBitmap();
  ASSERT_EQ(image.size(), QSize(1024, 768));
  EXPECT_EQ(f.panel->CellWidth(), 40);
  struct TCase {
    const char* Description;
    int X, Y;
    QRgb Expected;
  } cases[] = {
      {"left-top corner", 1, 1, CellColour(0, 0)},
      {"right-top corner at W - 40", 985, 1, CellColour(2, 0)},
      {"left of the right-top corner is the top edge", 983, 1, CellColour(1, 0)},
      {"top edge tiled in 40-pixel steps", 520, 0, kMarker},
      {"left-bottom corner at H - 40", 1, 729, CellColour(0, 2)},
      {"right-bottom corner", 1023, 767, CellColour(2, 2)},
      {"bottom edge", 500, 740, CellColour(1, 2)},
      {"left edge tiled downwards", 0, 400, kMarker},
      {"right edge at W - 40", 984, 400, kMarker},
      {"centre tile at (40, 40)", 40, 40, kMarker},
      {"last whole centre tile of 25 x 19", 960, 720, kMarker},
      {"inside a centre tile", 961, 721, CellColour(1, 1)},
  };
  // Right-side cells start at W - 40 = 984, so 985 shows the corner colour and 984 a marker. The
  // point (961, 721), one pixel past the marker at (960, 720), shows the centre colour.
  for (const TCase& c : cases) EXPECT_EQ(image.pixel(c.X, c.Y), c.Expected) << c.Description;
}

TEST(BitmapWindowTest, EdgeZonesAreFiveInclusivePixelsFirstMatchWinning) {
  struct TCase {
    int X, Y;
    TWindowZone Expected;
  } cases[] = {
      {0, 0, TWindowZone::LeftTop},       {5, 5, TWindowZone::LeftTop},       {6, 0, TWindowZone::TopLine},
      {1019, 2, TWindowZone::TopLine},    {1020, 3, TWindowZone::RightTop},   {3, 400, TWindowZone::LeftLine},
      {1021, 400, TWindowZone::RightLine}, {3, 765, TWindowZone::LeftBottom}, {500, 768, TWindowZone::BottomLine},
      {1024, 768, TWindowZone::RightBottom}, {6, 6, TWindowZone::Normal},     {500, 400, TWindowZone::Normal},
  };
  // ZoneAt is static and needs no panel. Points on W and H themselves still count as edges: (500,
  // 768) gives BottomLine and (1024, 768) RightBottom. (5, 5) is still LeftTop, while (6, 6) is
  // Normal.
  for (const TCase& c : cases) EXPECT_EQ(TBitmapWindow::ZoneAt(c.X, c.Y, 1024, 768), c.Expected) << c.X << "," << c.Y;
  // The right-bottom corner maps to the top-left to bottom-right diagonal cursor, the left-bottom
  // corner to the other one.
  EXPECT_EQ(TBitmapWindow::CursorOf(TWindowZone::RightBottom), Qt::SizeFDiagCursor);
  EXPECT_EQ(TBitmapWindow::CursorOf(TWindowZone::LeftBottom), Qt::SizeBDiagCursor);
}

TEST(BitmapWindowTest, DraggingAnEdgeWithTheLeftButtonOnlyResizes) {
  struct TCase {
    const char* Description;
    QPoint Press;
    QPoint Move;
    Qt::KeyboardModifiers Modifiers;
    QRect Expected;
  } cases[] = {
      {"right edge widens", {1021, 384}, {50, 0}, {}, {100, 100, 1074, 768}},
      {"right edge with Shift changes nothing", {1021, 384}, {50, 0}, Qt::ShiftModifier, {100, 100, 1024, 768}},
      {"left-top corner moves and shrinks", {2, 2}, {30, 20}, {}, {130, 120, 994, 748}},
      {"bottom edge grows downwards", {500, 766}, {0, 40}, {}, {100, 100, 1024, 808}},
      {"as small as the pointer takes it", {1021, 766}, {-1000, -740}, {}, {100, 100, 24, 28}},
  };
  // A fresh fixture for each case. The expected rectangles follow from the drags: the right edge
  // moved by 50 gives 1074 wide, and the left-top corner moved by (30, 20) gives position 130, 120
  // and size 994 x 748. Dragging the corner at (1021, 766) by (-1000, -740) leaves 24 x 28.
  for (const TCase& c : cases) {
    TWindowFixture f;
    f.Mouse(QEvent::MouseButtonPress, c.Press, Qt::LeftButton);
    // The press picks the state of the zone under the pointer.
    EXPECT_EQ(f.panel->StateZone(), TBitmapWindow::ZoneAt(c.Press.x(), c.Press.y(), 1024, 768)) << c.Description;
    f.Mouse(QEvent::MouseMove, c.Press + c.Move, Qt::LeftButton, c.Modifiers);
    EXPECT_EQ(f.form.geometry(), c.Expected) << c.Description;
    f.Mouse(QEvent::MouseButtonRelease, c.Press + c.Move, Qt::NoButton);
    // The release returns the panel to the Normal state.
    EXPECT_EQ(f.panel->StateZone(), TWindowZone::Normal) << c.Description;
  }
}

TEST(BitmapWindowTest, WithActiveMouseOffDraggingAnywhereMovesAndNothingResizes) {
  TWindowFixture f;
  f.panel->SetActiveMouse(false);
  EXPECT_TRUE(f.panel->IsNullState());
  f.Mouse(QEvent::MouseButtonPress, {1021, 384}, Qt::LeftButton);
  EXPECT_TRUE(f.panel->IsNullState());
  f.Mouse(QEvent::MouseMove, {1071, 394}, Qt::LeftButton);
  // With ActiveMouse off, a press on the right edge only moves: the drag by (50, 10) takes the
  // form from (100, 100) to (150, 110) at its old size.
  EXPECT_EQ(f.form.geometry(), QRect(150, 110, 1024, 768));
}

TEST(BitmapWindowTest, AnEmptySkinHasNoEdges) {
  TWindowFixture f;
  f.panel->SetBitmap(QImage());
  f.Mouse(QEvent::MouseButtonPress, {1021, 384}, Qt::LeftButton);
  EXPECT_EQ(f.panel->StateZone(), TWindowZone::Normal);
  f.Mouse(QEvent::MouseMove, {1071, 384}, Qt::LeftButton);
  // Only the size is checked, so the drag may still move the form.
  EXPECT_EQ(f.form.size(), QSize(1024, 768));
}

}  // namespace
}  // namespace foundation
