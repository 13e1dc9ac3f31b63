#pragma once

// A panel that draws a borderless window's frame and title bar from a skin: a 3 x 3 grid of equal
// cells whose corners are drawn once, whose edges are tiled along the sides and whose centre fills
// the rest. Dragging the skin moves the target window through the window system; with ActiveMouse
// on, dragging within 5 pixels of an edge or corner resizes it.
// Threading: the user-interface thread only.

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

namespace foundation {

enum class TWindowZone { Normal, LeftTop, TopLine, RightTop, LeftLine, RightLine, LeftBottom, BottomLine, RightBottom };

class TBitmapWindow : public QWidget {
 public:
  class TState;

  explicit TBitmapWindow(QWidget* AParent = nullptr);
  ~TBitmapWindow() override;

  const QImage& Bitmap() const { return FBitmap; }
  void SetBitmap(const QImage& AValue);
  bool ActiveMouse() const { return FActiveMouse; }
  void SetActiveMouse(bool AValue);
  // The window that is moved and resized; the panel's parent when none is set.
  QWidget* TargetControl() const;
  void SetTargetControl(QWidget* AValue) { FTargetControl = AValue; }
  // The composed frame at the panel's size.
  const QImage& InternalBitmap();
  int CellWidth() const { return FCellWidth; }
  int CellHeight() const { return FCellHeight; }

  // The zone of a point of a W x H panel: 5-pixel borders, all bounds inclusive, first match wins.
  static TWindowZone ZoneAt(int AX, int AY, int AWidth, int AHeight);
  static Qt::CursorShape CursorOf(TWindowZone AZone);
  // The zone whose state handles the mouse now; empty while ActiveMouse is off.
  TWindowZone StateZone() const;
  bool IsNullState() const;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  friend class TStateBase;
  void BuildSkin();
  TWindowZone ZoneUnder(const QPoint& APoint) const;
  void UpdateCursor(const QPoint& APoint);
  void RecordPress(const QPoint& AGlobal);
  void MoveByCaption(const QPoint& APoint);
  TState* StateOf(TWindowZone AZone) const;

  QPoint FOldParentPos;
  QPoint FOldParentSize;
  QPoint FOldMousePos;
  TState* FState = nullptr;
  std::unique_ptr<TState> FStateNull;
  std::array<std::unique_ptr<TState>, 9> FStates;  // by TWindowZone, Normal first
  int FCellWidth = 0;
  int FCellHeight = 0;
  QImage FBitmap;
  bool FActiveMouse = false;
  QPointer<QWidget> FTargetControl;
  QImage FInternalBitmap;
  // Set when the window system refuses to move the window itself (as the offscreen platform
  // does): the panel then moves it by hand until the button is released.
  bool FMovingByHand = false;
};

}  // namespace foundation
