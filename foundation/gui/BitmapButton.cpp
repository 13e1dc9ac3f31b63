/*
 * Paints a button from a strip of four frames. Setting the strip fixes the widget to the size of
 * one frame and marks the frames for re-cutting; the next paint cuts the strip into four images,
 * picks one from the enabled, manual and mouse state, and draws it over a background buffer with
 * the caption on top. Mouse events only set state flags and ask for a repaint. A click needs a
 * left press and a left release inside the button.
 */
#include "BitmapButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace foundation {

TBitmapButton::TBitmapButton(QWidget* AParent) : QWidget(AParent), FInternalBitmap(1, 1, QImage::Format_ARGB32) {
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
}

void TBitmapButton::SetBitmap(const QImage& AValue) {
  // A null image clears the strip and the frames but keeps the current fixed size; paintEvent then
  // returns before drawing anything.
  if (AValue.isNull()) {
    FBitmap = QImage();
    for (QImage& frame : FBitmaps) frame = QImage();
    update();
    return;
  }
  FBitmap = AValue.convertToFormat(QImage::Format_ARGB32);
  ReloadBitmap();
}

void TBitmapButton::ReloadBitmap() {
  // One frame is a quarter of the strip width: a 200×40 strip gives a 50×40 button. Integer
  // division drops any remainder.
  if (!FBitmap.isNull()) setFixedSize(FBitmap.width() / 4, FBitmap.height());
  // The frames are not cut here but on the next paint, from the widget's new size.
  FBitmapIsChanged = true;
  update();
}

void TBitmapButton::SetCaption(const QString& AValue) {
  FCaption = AValue;
  update();
}

void TBitmapButton::SetBitmapIndex(int AValue) {
  FBitmapIndex = AValue;
  // The index is shown only in manual display, so otherwise nothing on screen changes.
  if (FMenualDisplay) update();
}

void TBitmapButton::SetMenualDisplay(bool AValue) {
  FMenualDisplay = AValue;
  update();
}

void TBitmapButton::SetTransparent(bool AValue) {
  FTransparent = AValue;
  update();
}

void TBitmapButton::SetTransparentColor(QRgb AValue) {
  FTransparentColor = AValue;
  update();
}

void TBitmapButton::SetUseBackgroundColor(bool AValue) {
  FUseBackgroundColor = AValue;
  update();
}

void TBitmapButton::SetBackgroundColor(const QColor& AValue) {
  FBackgroundColor = AValue;
  update();
}

int TBitmapButton::CurrentFrame() const {
  // The order of the checks sets the priority: disabled beats the manual index, and pressed beats
  // pointer over.
  if (!isEnabled()) return 3;
  // The index is returned as given; outside 0 to 3, FrameForPainting gives a null image and only
  // the background is drawn.
  if (FMenualDisplay) return FBitmapIndex;
  if (FIsMouseDown) return 2;
  if (FIsMouseOver) return 1;
  return 0;
}

void TBitmapButton::SplitFrames() {
  const int w = width(), h = height();
  FInternalBitmap = QImage(w, h, QImage::Format_ARGB32);
  // Frame i starts at x = i·w, which matches the strip because the widget was fixed to one frame's
  // size.
  for (int i = 0; i < 4; ++i) FBitmaps[static_cast<size_t>(i)] = FBitmap.copy(i * w, 0, w, h);
  FBitmapIsChanged = false;
}

QImage TBitmapButton::FrameForPainting(int AIndex) const {
  if (AIndex < 0 || AIndex > 3) return {};
  QImage frame = FBitmaps[static_cast<size_t>(AIndex)];
  if (FTransparent) {
    for (int y = 0; y < frame.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
      for (int x = 0; x < frame.width(); ++x) {
        // Only RGB is compared and alpha is ignored; matching pixels become fully transparent, so
        // the background fill shows through.
        if ((line[x] & 0x00FFFFFF) == (FTransparentColor & 0x00FFFFFF)) line[x] = 0;
      }
    }
  }
  return frame;
}

void TBitmapButton::paintEvent(QPaintEvent*) {
  if (FBitmap.isNull()) return;
  if (FBitmapIsChanged || FInternalBitmap.size() != size()) SplitFrames();
  FInternalBitmap.fill(FUseBackgroundColor ? FBackgroundColor : QColor(Qt::transparent));
  {
    QPainter canvas(&FInternalBitmap);
    canvas.drawImage(0, 0, FrameForPainting(CurrentFrame()));
  }
  QPainter painter(this);
  painter.drawImage(0, 0, FInternalBitmap);
  if (!FCaption.isEmpty()) {
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    const QFontMetrics metrics(font());
    // Centring: a width of 50 and a caption advance of 30 give left 10; the baseline sits at top
    // plus ascent.
    const int left = (width() - metrics.horizontalAdvance(FCaption)) / 2;
    const int top = (height() - metrics.height()) / 2;
    painter.drawText(left, top + metrics.ascent(), FCaption);
  }
}

void TBitmapButton::enterEvent(QEnterEvent* AEvent) {
  FIsMouseOver = true;
  update();
  QWidget::enterEvent(AEvent);
}

void TBitmapButton::leaveEvent(QEvent* AEvent) {
  FIsMouseOver = false;
  update();
  QWidget::leaveEvent(AEvent);
}

void TBitmapButton::mousePressEvent(QMouseEvent* AEvent) {
  FIsMouseDown = true;
  // Any mouse button shows the pressed frame, but only the left one arms a click.
  if (AEvent->button() == Qt::LeftButton) FIsLeftPressed = true;
  update();
  AEvent->accept();
}

void TBitmapButton::mouseReleaseEvent(QMouseEvent* AEvent) {
  FIsMouseDown = false;
  update();
  AEvent->accept();
  if (AEvent->button() != Qt::LeftButton) return;
  // A click is a press and a release of the left button over the button, as with any push button:
  // the other buttons show the pressed frame but never run the button's action.
  const bool wasPressed = FIsLeftPressed;
  FIsLeftPressed = false;
  // The release must fall inside the button, so dragging off before releasing cancels the click.
  if (wasPressed && isEnabled() && rect().contains(AEvent->position().toPoint()) && OnClick) OnClick();
}

void TBitmapButton::changeEvent(QEvent* AEvent) {
  // Frame 3 depends on isEnabled, so a change of enabled state needs a repaint.
  if (AEvent->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(AEvent);
}

}  // namespace foundation
