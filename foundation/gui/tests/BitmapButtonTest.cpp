/*
 * Tests TBitmapButton: sizing to one frame of its strip, painting nothing without a strip,
 * choosing the frame from the pointer, a press, the enabled state and manual display, the
 * transparent and background colours, and click rules. The strip is four solid 20 x 10 frames, so
 * the colour of one pixel shows which frame was drawn. Rendered paints the button over yellow, so
 * any pixel the button leaves stays yellow. Events are sent straight to the button with sendEvent;
 * the QTest cases use QTest's own helpers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "QtTestApp.h"
#include "foundation/gui/BitmapButton.h"

namespace foundation {
namespace {

// Frame colours by index; the cases expect 0 for normal, 1 with the pointer over, 2 pressed and 3
// disabled.
const QRgb kFrameColours[4] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(90, 90, 90)};
const QRgb kBackground = qRgb(255, 255, 0);

QImage Strip() {
  // Four 20-pixel frames side by side, so one frame and the button are 20 x 10.
  QImage strip(4 * 20, 10, QImage::Format_ARGB32);
  for (int i = 0; i < 4; ++i) {
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) strip.setPixel(i * 20 + x, y, kFrameColours[i]);
    }
  }
  return strip;
}

// What the button paints over a yellow background.
QImage Rendered(TBitmapButton& AButton) {
  QImage image(AButton.size(), QImage::Format_ARGB32);
  image.fill(kBackground);
  // With no render flags the widget's background is not drawn, so yellow shows wherever the button
  // paints nothing.
  AButton.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

void Send(TBitmapButton& AButton, QEvent::Type AType, QPoint APoint = {5, 5}) {
  if (AType == QEvent::Enter) {
    QEnterEvent event(APoint, APoint, APoint);
    QApplication::sendEvent(&AButton, &event);
  } else if (AType == QEvent::Leave) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&AButton, &event);
  } else {
    // A press holds the left button; a release or any other event holds none.
    const Qt::MouseButtons held = AType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(AType, APoint, AButton.mapToGlobal(APoint), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&AButton, &event);
  }
}

TEST(BitmapButtonTest, AStripSizesTheButtonToOneFrame) {
  QtTestApp();
  TBitmapButton button;
  // A 308-pixel strip holds four 77-pixel frames, and the height stays 26.
  button.SetBitmap(QImage(308, 26, QImage::Format_ARGB32));
  EXPECT_EQ(button.size(), QSize(77, 26));
}

// Even with a caption set, a button without a strip leaves every pixel yellow.
TEST(BitmapButtonTest, AnEmptyStripPaintsNothingNotEvenTheCaption) {
  QtTestApp();
  TBitmapButton button;
  button.resize(60, 20);
  button.SetCaption("Caption");
  const QImage image = Rendered(button);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), kBackground) << x << "," << y;
  }
}

TEST(BitmapButtonTest, TheFrameFollowsPointerPressEnabledAndManualDisplay) {
  QtTestApp();
  TBitmapButton button;
  button.SetBitmap(Strip());
  // The steps run in order on one button, so each expected frame depends on the steps before it.
  struct TStep {
    const char* Description;
    std::function<void()> Action;
    int Frame;
  } steps[] = {
      {"normal", [] {}, 0},
      {"pointer over", [&] { Send(button, QEvent::Enter); }, 1},
      {"pressed", [&] { Send(button, QEvent::MouseButtonPress); }, 2},
      {"released, still over", [&] { Send(button, QEvent::MouseButtonRelease); }, 1},
      {"disabled while over", [&] { button.setEnabled(false); }, 3},
      {"enabled, pointer left", [&] { button.setEnabled(true); Send(button, QEvent::Leave); }, 0},
      {"manual display shows the index", [&] { button.SetBitmapIndex(2); button.SetMenualDisplay(true); }, 2},
      {"manual display ignores the pointer", [&] { Send(button, QEvent::Enter); }, 2},
      {"disabled wins over manual display", [&] { button.setEnabled(false); }, 3},
  };
  for (const TStep& step : steps) {
    step.Action();
    EXPECT_EQ(button.CurrentFrame(), step.Frame) << step.Description;
    // The point (10, 5) lies inside the 20 x 10 frame.
    EXPECT_EQ(Rendered(button).pixel(10, 5), kFrameColours[step.Frame]) << step.Description;
  }
}

TEST(BitmapButtonTest, TheTransparentColourIsNotDrawnAndTheBackgroundColourFillsUnderIt) {
  QtTestApp();
  TBitmapButton button;
  button.SetBitmap(Strip());
  // Frame 0 is one solid colour, so making it transparent leaves the whole normal frame yellow.
  button.SetTransparentColor(kFrameColours[0]);
  button.SetTransparent(true);
  EXPECT_EQ(Rendered(button).pixel(10, 5), kBackground);
  // Once the background colour is used, it fills the pixels the transparent colour leaves out.
  button.SetBackgroundColor(QColor(10, 20, 30));
  button.SetUseBackgroundColor(true);
  EXPECT_EQ(Rendered(button).pixel(10, 5), qRgb(10, 20, 30));
}

TEST(BitmapButtonTest, AClickIsAPressAndAReleaseOverTheButton) {
  QtTestApp();
  TBitmapButton button;
  button.SetBitmap(Strip());
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  Send(button, QEvent::MouseButtonPress);
  Send(button, QEvent::MouseButtonRelease);
  EXPECT_EQ(clicks, 1);
  Send(button, QEvent::MouseButtonPress);
  // The release at (50, 50) lies outside the 20 x 10 button, so no click follows.
  Send(button, QEvent::MouseButtonRelease, {50, 50});
  EXPECT_EQ(clicks, 1);
  button.setEnabled(false);
  Send(button, QEvent::MouseButtonPress);
  Send(button, QEvent::MouseButtonRelease);
  // Disabled, the button gives no click for a press and release over it.
  EXPECT_EQ(clicks, 1);
}

TEST(BitmapButtonTest, OnlyTheLeftButtonClicks) {
  QtTestApp();
  struct TCase {
    const char* Description;
    std::function<void(TBitmapButton&)> Mouse;
    int Clicks;
  } cases[] = {
      {"left click", [](TBitmapButton& AButton) { QTest::mouseClick(&AButton, Qt::LeftButton); }, 1},
      {"right click", [](TBitmapButton& AButton) { QTest::mouseClick(&AButton, Qt::RightButton); }, 0},
      {"middle click", [](TBitmapButton& AButton) { QTest::mouseClick(&AButton, Qt::MiddleButton); }, 0},
      {"right press, left release",
       [](TBitmapButton& AButton) {
         QTest::mousePress(&AButton, Qt::RightButton);
         QTest::mouseRelease(&AButton, Qt::LeftButton);
       },
       0},
      {"left press, right press and release, left release",
       [](TBitmapButton& AButton) {
         QTest::mousePress(&AButton, Qt::LeftButton);
         QTest::mousePress(&AButton, Qt::RightButton);
         QTest::mouseRelease(&AButton, Qt::RightButton);
         QTest::mouseRelease(&AButton, Qt::LeftButton);
       },
       1},
  };
  // Each case gets a fresh button, so no pressed state carries over between cases.
  for (const TCase& c : cases) {
    TBitmapButton button;
    button.SetBitmap(Strip());
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    c.Mouse(button);
    EXPECT_EQ(clicks, c.Clicks) << c.Description;
    // Whatever the button order, no case leaves the button marked as held down.
    EXPECT_FALSE(button.IsMouseDown()) << c.Description;
  }
}

}  // namespace
}  // namespace foundation
