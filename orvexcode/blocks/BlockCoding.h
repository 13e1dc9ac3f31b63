#pragma once

// The block canvas: owns the block tree, draws it into an off-screen bitmap as large as the panel
// and turns presses, moves and releases into moves of blocks. A press detaches the grabbed block
// and a drop moves it into its target through queued requests, carried out in posting order after
// the pointer event that made them and always before the next one.
// Threading: the user-interface thread only.

#include <QFont>
#include <QImage>
#include <QWidget>
#include <deque>
#include <vector>

#include "orvexcode/blocks/BlockOwner.h"

class QPainter;

namespace blocks {

using TImageList = std::vector<QImage>;

// Draws the blocks with QPainter onto the panel's bitmap.
class TQtBlockPainter : public TBlockPainter {
 public:
  explicit TQtBlockPainter(const QFont& AFont) : FFont(AFont) {}
  void Begin(QPainter* APainter, const TImageList* AImages);
  void End() { FPainter = nullptr; }
  void Rectangle(const TRect& ARect, TColor APen, TColor ABrush) override;
  void Line(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, TColor APen) override;
  void Icon(int32_t AIndex, int32_t AX, int32_t AY) override;
  void Text(int32_t AX, int32_t AY, const std::string& AText, TColor AColor) override;
  int32_t TextHeight(const std::string& AText) override;

 private:
  QFont FFont;
  QPainter* FPainter = nullptr;
  const TImageList* FImages = nullptr;
};

class TBlockCoding : public QWidget, public TBlockOwner {
 public:
  explicit TBlockCoding(QWidget* AParent = nullptr);
  ~TBlockCoding() override;

  const TImageList* ImageList() const { return FImageList; }
  void SetImageList(const TImageList* AValue) { FImageList = AValue; }
  void SetBackgroundColor(TColor AValue) { FBackgroundColor = AValue; }
  const QImage& Bitmap() const { return FBitmap; }
  // Requests posted and not yet carried out.
  size_t PendingCount() const { return FPending.size(); }
  // Carries out the posted requests in posting order.
  void ProcessAddBlocks();
  // Draws the blocks into the bitmap as a paint would.
  void RenderBitmap();

  TBlockPainter& Painter() override { return FPainter; }
  int32_t CanvasWidth() const override { return width(); }
  int32_t CanvasHeight() const override { return height(); }
  void Invalidate() override { update(); }
  void ResizeCanvas(int32_t AWidth, int32_t AHeight) override;
  void PostAddBlock(const TMessageAddBlock& ARequest) override;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  // Draws the block tree onto ACanvas; a block being dragged is drawn see-through.
  void DrawBlocks(QPainter& ACanvas);

  QImage FBitmap;
  TColor FBackgroundColor = clWhite;
  const TImageList* FImageList = nullptr;
  QFont FCanvasFont;
  TQtBlockPainter FPainter;
  std::deque<TMessageAddBlock> FPending;
};

}  // namespace blocks
