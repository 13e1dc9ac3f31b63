#include "BlockCoding.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "orvexcode/blocks/BlockScreen.h"

namespace blocks {

namespace {

// How opaque the block being dragged is drawn.
constexpr double kDraggedOpacity = 0.75;

QColor ToQColor(TColor AColor) { return QColor(RedOf(AColor), GreenOf(AColor), BlueOf(AColor)); }

QFont CanvasFont() {
  QFont font;
  // The canvas font of the lessons' screenshots, then fonts of this system that carry Hangul.
  font.setFamilies({QStringLiteral("굴림체"), QStringLiteral("NanumGothic"), QStringLiteral("DejaVu Sans")});
  font.setPointSize(10);
  return font;
}

int ButtonOf(const QMouseEvent* AEvent) {
  switch (AEvent->button()) {
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 3;
    default:
      return 1;
  }
}

int ShiftOf(const QMouseEvent* AEvent) { return static_cast<int>(AEvent->modifiers().toInt()); }

}  // namespace

void TQtBlockPainter::Begin(QPainter* APainter, const TImageList* AImages) {
  FPainter = APainter;
  FImages = AImages;
  FPainter->setFont(FFont);
  FPainter->setRenderHint(QPainter::Antialiasing, false);
}

void TQtBlockPainter::Rectangle(const TRect& ARect, TColor APen, TColor ABrush) {
  if (!FPainter || ARect.Right <= ARect.Left || ARect.Bottom <= ARect.Top) return;
  const QRect inside(ARect.Left, ARect.Top, ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
  FPainter->fillRect(inside, ToQColor(ABrush));
  if (APen != ABrush) {
    FPainter->setPen(ToQColor(APen));
    FPainter->setBrush(Qt::NoBrush);
    FPainter->drawRect(inside.adjusted(0, 0, -1, -1));
  }
}

void TQtBlockPainter::Line(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, TColor APen) {
  if (!FPainter || (AX1 == AX2 && AY1 == AY2)) return;
  // The end point is not part of the line; lines here are horizontal or vertical.
  const int32_t x2 = AX2 == AX1 ? AX2 : (AX2 > AX1 ? AX2 - 1 : AX2 + 1);
  const int32_t y2 = AY2 == AY1 ? AY2 : (AY2 > AY1 ? AY2 - 1 : AY2 + 1);
  FPainter->setPen(ToQColor(APen));
  FPainter->drawLine(AX1, AY1, x2, y2);
}

void TQtBlockPainter::Icon(int32_t AIndex, int32_t AX, int32_t AY) {
  if (!FPainter || !FImages || AIndex < 0 || static_cast<size_t>(AIndex) >= FImages->size()) return;
  FPainter->drawImage(AX, AY, (*FImages)[static_cast<size_t>(AIndex)]);
}

void TQtBlockPainter::Text(int32_t AX, int32_t AY, const std::string& AText, TColor AColor) {
  if (!FPainter) return;
  FPainter->setPen(ToQColor(AColor));
  FPainter->drawText(AX, AY + QFontMetrics(FFont).ascent(), QString::fromStdString(AText));
}

int32_t TQtBlockPainter::TextHeight(const std::string&) { return QFontMetrics(FFont).height(); }

TBlockCoding::TBlockCoding(QWidget* AParent) : QWidget(AParent), FCanvasFont(CanvasFont()), FPainter(FCanvasFont) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  ResizeCanvas(1920, 1080);
}

TBlockCoding::~TBlockCoding() {
  // The blocks go before the widget: nothing may reach the panel while they are destroyed.
  FBlockScreen.reset();
}

void TBlockCoding::ResizeCanvas(int32_t AWidth, int32_t AHeight) {
  setFixedSize(AWidth, AHeight);
  FBitmap = QImage(AWidth, AHeight, QImage::Format_RGB32);
  FBitmap.fill(Qt::white);
}

void TBlockCoding::PostAddBlock(const TMessageAddBlock& ARequest) {
  FPending.push_back(ARequest);
  QMetaObject::invokeMethod(this, &TBlockCoding::ProcessAddBlocks, Qt::QueuedConnection);
}

void TBlockCoding::ProcessAddBlocks() {
  while (!FPending.empty()) {
    const TMessageAddBlock request = FPending.front();
    FPending.pop_front();
    HandleAddBlock(request);
  }
}

void TBlockCoding::RenderBitmap() {
  if (FBitmap.size() != size()) FBitmap = QImage(size(), QImage::Format_RGB32);
  FBitmap.fill(ToQColor(FBackgroundColor));
  QPainter painter(&FBitmap);
  DrawBlocks(painter);
}

void TBlockCoding::DrawBlocks(QPainter& ACanvas) {
  FPainter.Begin(&ACanvas, FImageList);
  TBlockBase* dragged = FSelected && FSelected->Parent() == FBlockScreen.get() ? FSelected : nullptr;
  if (!dragged) {
    FBlockScreen->Draw();
  } else {
    // The dragged block is the last top-level block, drawn over everything. Drawn see-through, it
    // lets the student see the drop bar and the caption of the block it will follow underneath.
    for (size_t i = 0; i < FBlockScreen->Count(); ++i) {
      if (FBlockScreen->Block(i) != dragged) FBlockScreen->Block(i)->Draw();
    }
    ACanvas.setOpacity(kDraggedOpacity);
    dragged->Draw();
    ACanvas.setOpacity(1.0);
  }
  FPainter.End();
}

void TBlockCoding::paintEvent(QPaintEvent* AEvent) {
  // Only the exposed part (in a scroll box, the visible part) is filled, drawn and copied: the
  // picture is the same as redrawing the whole bitmap, at a cost that does not grow with the canvas.
  const QRect exposed = AEvent->rect() & rect();
  if (FBitmap.size() != size()) FBitmap = QImage(size(), QImage::Format_RGB32);
  {
    QPainter canvas(&FBitmap);
    canvas.setClipRect(exposed);
    canvas.fillRect(exposed, ToQColor(FBackgroundColor));
    DrawBlocks(canvas);
  }
  QPainter painter(this);
  painter.drawImage(exposed.topLeft(), FBitmap, exposed);
}

void TBlockCoding::mousePressEvent(QMouseEvent* AEvent) {
  ProcessAddBlocks();
  const QPoint point = AEvent->position().toPoint();
  PressAt(point.x(), point.y(), ButtonOf(AEvent), ShiftOf(AEvent));
  AEvent->accept();
}

void TBlockCoding::mouseMoveEvent(QMouseEvent* AEvent) {
  ProcessAddBlocks();
  const QPoint point = AEvent->position().toPoint();
  MoveTo(point.x(), point.y(), ShiftOf(AEvent));
  AEvent->accept();
}

void TBlockCoding::mouseReleaseEvent(QMouseEvent* AEvent) {
  ProcessAddBlocks();
  const QPoint point = AEvent->position().toPoint();
  ReleaseAt(point.x(), point.y(), ButtonOf(AEvent), ShiftOf(AEvent));
  AEvent->accept();
}

}  // namespace blocks
