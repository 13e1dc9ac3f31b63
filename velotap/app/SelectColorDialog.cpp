/*
 * Runs the picker as a self-freeing tool window. ShowColorPicker seeds the start, current and
 * chosen colours with AStart and shows it centred; mouse moves update the current colour through
 * Preview and repaint; a press sets the chosen colour and closes; losing activation closes too.
 * closeEvent hands the chosen colour to the callback once, and WA_DeleteOnClose then frees the
 * window.
 */
#include "SelectColorDialog.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Pictures.h"

namespace velotap {

namespace {
constexpr int kSize = 100;
constexpr int kMarker = 14;
}  // namespace

TfmSelectColorDialog::TfmSelectColorDialog() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
  // Translucent so the wheel's alpha shows the desktop around the disc.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
  setFixedSize(kSize, kSize);
  // ARGB32 makes pixel() return the alpha ColorAt tests; scaling makes wheel pixels match window
  // coordinates.
  FWheel = Picture("wheel").convertToFormat(QImage::Format_ARGB32).scaled(kSize, kSize);
}

TfmSelectColorDialog* TfmSelectColorDialog::ShowColorPicker(const QPoint& ACenter, const QColor& AStart, TCallback ACallback) {
  auto* dialog = new TfmSelectColorDialog();
  dialog->FStartColor = AStart;
  dialog->FCurrentColor = AStart;
  dialog->FChosenColor = AStart;
  dialog->FCallback = std::move(ACallback);
  // A centre of (500, 300) puts the top-left corner at (450, 250).
  dialog->move(ACenter - QPoint(kSize / 2, kSize / 2));
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

// (100 - 14) / 2 = 43, so the marker spans 43 to 56 on both axes.
QRect TfmSelectColorDialog::MarkerRect() { return QRect((kSize - kMarker) / 2, (kSize - kMarker) / 2, kMarker, kMarker); }

QColor TfmSelectColorDialog::ColorAt(const QPoint& APoint) const {
  if (!FWheel.rect().contains(APoint)) return FStartColor;
  const QRgb pixel = FWheel.pixel(APoint);
  // Pixels under half opacity count as outside the wheel.
  if (qAlpha(pixel) < 128) return FStartColor;
  const QColor color(qRed(pixel), qGreen(pixel), qBlue(pixel));
  return color == QColor(Qt::white) ? FStartColor : color;
}

void TfmSelectColorDialog::Preview(const QColor& AColor) {
  FCurrentColor = AColor;
  update();
}

void TfmSelectColorDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawImage(0, 0, FWheel);
  // The middle shows the colour under the pointer; the marker on it the starting colour's ring.
  painter.setPen(Qt::NoPen);
  painter.setBrush(FCurrentColor);
  // A disc of radius 16 in the current colour, then the marker ring on top with a white 2-pixel
  // pen.
  painter.drawEllipse(QPoint(kSize / 2, kSize / 2), 16, 16);
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(FCurrentColor);
  painter.drawEllipse(MarkerRect());
}

void TfmSelectColorDialog::mouseMoveEvent(QMouseEvent* AEvent) {
  const QPoint point = AEvent->position().toPoint();
  Preview(MarkerRect().contains(point) ? FStartColor : ColorAt(point));
}

void TfmSelectColorDialog::mousePressEvent(QMouseEvent* AEvent) {
  const QPoint point = AEvent->position().toPoint();
  // A press records its colour before close(), so the callback sees it.
  FChosenColor = MarkerRect().contains(point) ? FStartColor : ColorAt(point);
  close();
}

void TfmSelectColorDialog::changeEvent(QEvent* AEvent) {
  QWidget::changeEvent(AEvent);
  // Clicking elsewhere ends the choice with the colour chosen so far.
  if (AEvent->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) close();
}

void TfmSelectColorDialog::closeEvent(QCloseEvent* AEvent) {
  AEvent->accept();
  // A press followed by deactivation can bring a second close; FClosing keeps the callback to one
  // call.
  if (FClosing) return;
  FClosing = true;
  if (FCallback) FCallback(FChosenColor);
}

}  // namespace velotap
