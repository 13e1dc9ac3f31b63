#include "ScreenView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include <foundation/Trace.h>
#include <teacher/viewer/RemoteViewerLink.h>

#include "VirtualKeys.h"

namespace teacher {

namespace {

// The down and up flags of a button; 0 for buttons the student's side has no flags for.
uint16_t ButtonFlag(Qt::MouseButton AButton, bool ADown) {
  switch (AButton) {
    case Qt::LeftButton:
      return ADown ? wire::mfLeftDown : wire::mfLeftUp;
    case Qt::RightButton:
      return ADown ? wire::mfRightDown : wire::mfRightUp;
    case Qt::MiddleButton:
      return ADown ? wire::mfMiddleDown : wire::mfMiddleUp;
    default:
      return 0;
  }
}

}  // namespace

TScreenView::TScreenView(TRemoteViewerLink& ALink, QWidget* AParent) : QWidget(AParent), FLink(ALink) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(320, 200);
}

void TScreenView::SetPicture(QImage APicture) {
  FPicture = std::move(APicture);
  update();
}

QRect TScreenView::PictureRect() const {
  if (FPicture.isNull()) return {};
  const QSize fitted = FPicture.size().scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

std::optional<QPoint> TScreenView::StudentPoint(QPoint AWidgetPoint) const {
  const QRect area = PictureRect();
  if (area.isEmpty() || !area.contains(AWidgetPoint)) return std::nullopt;
  const int x = int(int64_t(AWidgetPoint.x() - area.left()) * FPicture.width() / area.width());
  const int y = int(int64_t(AWidgetPoint.y() - area.top()) * FPicture.height() / area.height());
  return QPoint(std::clamp(x, 0, FPicture.width() - 1), std::clamp(y, 0, FPicture.height() - 1));
}

void TScreenView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
  if (FPicture.isNull()) {
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, tr("Waiting for the student's screen…"));
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(PictureRect(), FPicture);
  // A session that has ended leaves its last picture greyed: it no longer shows the student's screen.
  if (!isEnabled()) painter.fillRect(PictureRect(), QColor(0x80, 0x80, 0x80, 0xA0));
}

void TScreenView::MovePointer(QPoint AWidgetPoint) {
  const auto point = StudentPoint(AWidgetPoint);
  if (!point || point == FLastSent) return;
  FLastSent = point;
  FLink.MoveTo(point->x(), point->y());
}

void TScreenView::mouseMoveEvent(QMouseEvent* AEvent) { MovePointer(AEvent->position().toPoint()); }

void TScreenView::mousePressEvent(QMouseEvent* AEvent) {
  setFocus();
  if (!StudentPoint(AEvent->position().toPoint())) return;
  // The button acts where the pointer is: bring it there first.
  MovePointer(AEvent->position().toPoint());
  if (const uint16_t flag = ButtonFlag(AEvent->button(), true)) {
    FButtonsDown |= AEvent->button();
    FLink.MouseButtons(flag);
  }
}

void TScreenView::mouseReleaseEvent(QMouseEvent* AEvent) {
  // A release outside the picture still ends the press the student's side has seen.
  MovePointer(AEvent->position().toPoint());
  if (!(FButtonsDown & AEvent->button())) return;
  FButtonsDown &= ~AEvent->button();
  if (const uint16_t flag = ButtonFlag(AEvent->button(), false)) FLink.MouseButtons(flag);
}

void TScreenView::wheelEvent(QWheelEvent* AEvent) {
  // Qt counts the wheel in the same units (120 a notch, positive away from the user).
  const int amount = AEvent->angleDelta().y();
  if (amount != 0) FLink.Wheel(amount);
  AEvent->accept();
}

void TScreenView::Key(QKeyEvent* AEvent, bool ADown) {
  AEvent->accept();
  // A held key repeats its presses on the student's side as it does locally; the releases of the
  // repeats are not real.
  if (!ADown && AEvent->isAutoRepeat()) return;
  const uint16_t key = VirtualKeyOf(AEvent->key(), AEvent->modifiers() & Qt::KeypadModifier);
  if (key == 0) {
    foundation::Trace("TScreenView - no virtual key for Qt key " + std::to_string(AEvent->key()) + "; not sent");
    return;
  }
  if (ADown) {
    FKeysDown.insert(key);
    FLink.KeyDown(key);
  } else {
    FKeysDown.erase(key);
    FLink.KeyUp(key);
  }
}

void TScreenView::focusOutEvent(QFocusEvent* AEvent) {
  for (const uint16_t key : FKeysDown) FLink.KeyUp(key);
  FKeysDown.clear();
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    if (FButtonsDown & button) FLink.MouseButtons(ButtonFlag(button, false));
  }
  FButtonsDown = Qt::NoButton;
  QWidget::focusOutEvent(AEvent);
}

void TScreenView::keyPressEvent(QKeyEvent* AEvent) { Key(AEvent, true); }
void TScreenView::keyReleaseEvent(QKeyEvent* AEvent) { Key(AEvent, false); }
bool TScreenView::focusNextPrevChild(bool) { return false; }

}  // namespace teacher
