/*
 * Paints one frame of a six-frame strip as a toggle: FrameIndex picks the frame from the switch
 * value, the enabled state and the hover flag that the enter and leave events keep. A full left
 * click inside the widget toggles through SetSwitch or, in click-only mode, only calls OnClick.
 */
#include "SwitchButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace velotap {

TSwitchButton::TSwitchButton(QWidget* AParent) : QWidget(AParent) { setCursor(Qt::PointingHandCursor); }

void TSwitchButton::SetBitmap(const QImage& AStrip) {
  FStrip = AStrip;
  // Sizes the widget to one frame, so a 240 by 30 strip gives a 40 by 30 widget.
  if (!FStrip.isNull()) setFixedSize(FStrip.width() / 6, FStrip.height());
  update();
}

void TSwitchButton::SetSwitch(bool AValue) {
  if (FSwitch == AValue) return;
  FSwitch = AValue;
  update();
  if (OnChange) OnChange();
}

int TSwitchButton::FrameIndex() const {
  // Disabled outranks hover, so off, hovered and enabled gives 3 + 1 = 4.
  const int state = !isEnabled() ? 2 : (FIsMouseOver ? 1 : 0);
  return (FSwitch ? 0 : 3) + state;
}

void TSwitchButton::paintEvent(QPaintEvent*) {
  if (FStrip.isNull()) return;
  const int w = FStrip.width() / 6;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), FStrip.copy(FrameIndex() * w, 0, w, FStrip.height()));
}

void TSwitchButton::enterEvent(QEnterEvent*) {
  FIsMouseOver = true;
  update();
}

void TSwitchButton::leaveEvent(QEvent*) {
  FIsMouseOver = false;
  update();
}

void TSwitchButton::mousePressEvent(QMouseEvent* AEvent) {
  FIsLeftPressed = AEvent->button() == Qt::LeftButton;
}

void TSwitchButton::mouseReleaseEvent(QMouseEvent* AEvent) {
  const bool click = FIsLeftPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
  FIsLeftPressed = false;
  if (!click || !isEnabled()) return;
  if (FClickOnly) {
    if (OnClick) OnClick();
  } else {
    SetSwitch(!FSwitch);
  }
}

}  // namespace velotap
