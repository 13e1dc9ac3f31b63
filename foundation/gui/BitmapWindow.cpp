/*
 * Paints a skin cut from a 3×3 grid of cells and lets the pointer move or resize a target widget,
 * which is the set target control or else the parent. The corner cells are drawn once, and the
 * edge and centre cells are tiled to fill the widget's size. Each mouse event goes to the current
 * state object. A press records the target's geometry and switches to the state of the zone under
 * the pointer; while dragging, an edge state resizes the target from the recorded geometry, and a
 * release returns to the normal state. Moving prefers the system move of the top-level window;
 * otherwise mouseMoveEvent shifts the target by hand.
 */
#include "BitmapWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace foundation {

// A mouse state: what a press, a move and a release do while the window is in it.
class TBitmapWindow::TState {
 public:
  explicit TState(TBitmapWindow& AWindow, TWindowZone AZone) : FWindow(AWindow), FZone(AZone) {}
  virtual ~TState() = default;
  TWindowZone Zone() const { return FZone; }

  // Only the state pointer switches: the new state's MouseDown is not run for this press, but it
  // handles the following moves and the release.
  virtual void MouseDown(QMouseEvent* AEvent) {
    FWindow.RecordPress(AEvent->globalPosition().toPoint());
    FWindow.FState = FWindow.StateOf(FWindow.ZoneUnder(AEvent->position().toPoint()));
  }
  virtual void MouseMove(QMouseEvent* AEvent) { FWindow.UpdateCursor(AEvent->position().toPoint()); }
  // Every release returns to slot 0, the normal state.
  virtual void MouseUp(QMouseEvent*) { FWindow.FState = FWindow.FStates[0].get(); }

 protected:
  TBitmapWindow& FWindow;
  TWindowZone FZone;
};

namespace {

// How the target's left, top, width and height follow the pointer's movement (dx, dy) from the
// press, per edge state.
struct TResizeRule {
  // For LeftTop, {1, 1, -1, -1} with a drag of 10 right and 5 down moves the left side by +10 and
  // the top by +5, and changes the width by -10 and the height by -5, so the bottom-right corner
  // stays put.
  int Left, Top, Width, Height;  // factors of dx (left, width) and dy (top, height)
};

TResizeRule RuleOf(TWindowZone AZone) {
  switch (AZone) {
    case TWindowZone::LeftTop:
      return {1, 1, -1, -1};
    case TWindowZone::TopLine:
      return {0, 1, 0, -1};
    case TWindowZone::RightTop:
      return {0, 1, 1, -1};
    case TWindowZone::LeftLine:
      return {1, 0, -1, 0};
    case TWindowZone::RightLine:
      return {0, 0, 1, 0};
    case TWindowZone::LeftBottom:
      return {1, 0, -1, 1};
    case TWindowZone::BottomLine:
      return {0, 0, 0, 1};
    case TWindowZone::RightBottom:
      return {0, 0, 1, 1};
    case TWindowZone::Normal:
      break;
  }
  // All zeros leave the geometry as it was recorded.
  return {0, 0, 0, 0};
}

}  // namespace

class TStateBase : public TBitmapWindow::TState {
 public:
  using TState::TState;

 protected:
  static void Move(TBitmapWindow& AWindow, QMouseEvent* AEvent) { AWindow.MoveByCaption(AEvent->position().toPoint()); }
  static void Record(TBitmapWindow& AWindow, QMouseEvent* AEvent) {
    AWindow.RecordPress(AEvent->globalPosition().toPoint());
  }
  // The rule is applied to the geometry recorded at the press and to the total pointer travel
  // since then. Example: position (100,100) and size (300,200) with RightBottom, after the pointer
  // travels (20,-10), give a size of (320,190) at the same position.
  static void Resize(TBitmapWindow& AWindow, TWindowZone AZone, QMouseEvent* AEvent) {
    QWidget* target = AWindow.TargetControl();
    if (!target) return;
    // Only a plain left-button drag resizes; with a modifier key held the pointer just moves.
    if (AEvent->buttons() != Qt::LeftButton ||
        (AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
      return;
    // Global positions are used because moving the target's left or top edge shifts a child
    // window, and with it the local pointer coordinates.
    const QPoint delta = AEvent->globalPosition().toPoint() - AWindow.FOldMousePos;
    const TResizeRule rule = RuleOf(AZone);
    target->setGeometry(AWindow.FOldParentPos.x() + rule.Left * delta.x(), AWindow.FOldParentPos.y() + rule.Top * delta.y(),
                        AWindow.FOldParentSize.x() + rule.Width * delta.x(),
                        AWindow.FOldParentSize.y() + rule.Height * delta.y());
  }
};

namespace {

class TStateNormal : public TStateBase {
 public:
  explicit TStateNormal(TBitmapWindow& AWindow) : TStateBase(AWindow, TWindowZone::Normal) {}
  void MouseDown(QMouseEvent* AEvent) override {
    // The base call may switch to an edge state; Move itself refuses on edge zones while mouse
    // activity is on, so a press on an edge resizes and does not move.
    TState::MouseDown(AEvent);
    Move(FWindow, AEvent);
  }
};

class TStateNull : public TStateBase {
 public:
  explicit TStateNull(TBitmapWindow& AWindow) : TStateBase(AWindow, TWindowZone::Normal) {}
  void MouseDown(QMouseEvent* AEvent) override {
    // MoveByCaption skips its edge check while mouse activity is off, so this state moves from any
    // point; empty move and release keep it the current state.
    Record(FWindow, AEvent);
    Move(FWindow, AEvent);
  }
  void MouseMove(QMouseEvent*) override {}
  void MouseUp(QMouseEvent*) override {}
};

class TStateEdge : public TStateBase {
 public:
  TStateEdge(TBitmapWindow& AWindow, TWindowZone AZone) : TStateBase(AWindow, AZone) {}
  void MouseMove(QMouseEvent* AEvent) override {
    TState::MouseMove(AEvent);
    Resize(FWindow, FZone, AEvent);
  }
};

}  // namespace

TBitmapWindow::TBitmapWindow(QWidget* AParent) : QWidget(AParent), FInternalBitmap(1, 1, QImage::Format_ARGB32_Premultiplied) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  FStateNull = std::make_unique<TStateNull>(*this);
  FStates[0] = std::make_unique<TStateNormal>(*this);
  // StateOf indexes this array by the zone's value: slots 1 to 8 each hold an edge state built for
  // that value.
  for (int zone = 1; zone < 9; ++zone) FStates[static_cast<size_t>(zone)] = std::make_unique<TStateEdge>(*this, static_cast<TWindowZone>(zone));
  FState = FStates[0].get();
}

TBitmapWindow::~TBitmapWindow() = default;

void TBitmapWindow::SetBitmap(const QImage& AValue) {
  FBitmap = AValue.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A cell is a third of the bitmap; a side under 3 pixels gives 0, which turns off the edges and
  // the skin.
  FCellWidth = FBitmap.width() / 3;
  FCellHeight = FBitmap.height() / 3;
  update();
}

void TBitmapWindow::SetActiveMouse(bool AValue) {
  FActiveMouse = AValue;
  if (AValue) {
    FState = FStates[0].get();
  } else {
    // Any edge state in use is dropped, so the pointer can no longer resize the target until mouse
    // activity is turned back on.
    FState = FStateNull.get();
    unsetCursor();
  }
}

// Without a target or a parent this is null, and callers then skip the move or resize.
QWidget* TBitmapWindow::TargetControl() const { return FTargetControl ? FTargetControl.data() : parentWidget(); }

TWindowZone TBitmapWindow::StateZone() const { return FState->Zone(); }

bool TBitmapWindow::IsNullState() const { return FState == FStateNull.get(); }

TBitmapWindow::TState* TBitmapWindow::StateOf(TWindowZone AZone) const { return FStates[static_cast<size_t>(AZone)].get(); }

TWindowZone TBitmapWindow::ZoneAt(int AX, int AY, int AWidth, int AHeight) {
  // The border band is 5 pixels, and the bounds are inclusive, so x = 5 is both left and middle.
  // Corners are tested first: in a 100×100 widget, (3,3) gives LeftTop and (5,50) gives LeftLine.
  constexpr int b = 5;
  const bool left = AX >= 0 && AX <= b, right = AX >= AWidth - b && AX <= AWidth;
  const bool middleX = AX >= b && AX <= AWidth - b;
  const bool top = AY >= 0 && AY <= b, bottom = AY >= AHeight - b && AY <= AHeight;
  const bool middleY = AY >= b && AY <= AHeight - b;
  if (left && top) return TWindowZone::LeftTop;
  if (middleX && top) return TWindowZone::TopLine;
  if (right && top) return TWindowZone::RightTop;
  if (left && middleY) return TWindowZone::LeftLine;
  if (right && middleY) return TWindowZone::RightLine;
  if (left && bottom) return TWindowZone::LeftBottom;
  if (middleX && bottom) return TWindowZone::BottomLine;
  if (right && bottom) return TWindowZone::RightBottom;
  return TWindowZone::Normal;
}

Qt::CursorShape TBitmapWindow::CursorOf(TWindowZone AZone) {
  switch (AZone) {
    case TWindowZone::LeftTop:
    case TWindowZone::RightBottom:
      return Qt::SizeFDiagCursor;
    case TWindowZone::RightTop:
    case TWindowZone::LeftBottom:
      return Qt::SizeBDiagCursor;
    case TWindowZone::TopLine:
    case TWindowZone::BottomLine:
      return Qt::SizeVerCursor;
    case TWindowZone::LeftLine:
    case TWindowZone::RightLine:
      return Qt::SizeHorCursor;
    case TWindowZone::Normal:
      break;
  }
  return Qt::ArrowCursor;
}

TWindowZone TBitmapWindow::ZoneUnder(const QPoint& APoint) const {
  // A skin without cells has no edges to grab.
  if (FCellWidth == 0 || FCellHeight == 0) return TWindowZone::Normal;
  return ZoneAt(APoint.x(), APoint.y(), width(), height());
}

void TBitmapWindow::UpdateCursor(const QPoint& APoint) {
  const TWindowZone zone = ZoneUnder(APoint);
  if (zone == TWindowZone::Normal) {
    unsetCursor();
  } else {
    setCursor(CursorOf(zone));
  }
}

// Resize and the by-hand move both measure from this geometry and from this pointer position.
void TBitmapWindow::RecordPress(const QPoint& AGlobal) {
  if (QWidget* target = TargetControl()) {
    const QRect geometry = target->geometry();
    FOldParentPos = geometry.topLeft();
    FOldParentSize = QPoint(geometry.width(), geometry.height());
  }
  FOldMousePos = AGlobal;
}

void TBitmapWindow::MoveByCaption(const QPoint& APoint) {
  if (ZoneUnder(APoint) != TWindowZone::Normal && FActiveMouse) return;
  QWidget* target = TargetControl();
  if (!target) return;
  QWidget* top = target->window();
  QWindow* handle = top->windowHandle();
  // The system move is used only when the target is itself the top-level window and the platform
  // accepts it; otherwise FMovingByHand makes mouseMoveEvent move the target.
  FMovingByHand = !(top == target && handle && handle->startSystemMove());
}

void TBitmapWindow::BuildSkin() {
  // The cells are recomputed on every build, so a changed bitmap or size shows on the next paint.
  FCellWidth = FBitmap.width() / 3;
  FCellHeight = FBitmap.height() / 3;
  if (FCellWidth == 0 || FCellHeight == 0) return;
  const int w = width(), h = height(), cw = FCellWidth, ch = FCellHeight;
  if (FInternalBitmap.size() != size()) FInternalBitmap = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  FInternalBitmap.fill(Qt::transparent);
  QPainter painter(&FInternalBitmap);
  // Source mode replaces the buffer's pixels, alpha included, instead of blending over them.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const auto cell = [&](int AColumn, int ARow) { return QRect(AColumn * cw, ARow * ch, cw, ch); };
  // Only whole centre cells are tiled: with w = 100 and cw = 30 they cover 0 to 90, and the right
  // edge column drawn at 70 covers the rest.
  for (int row = 0; row < h / ch; ++row) {
    for (int column = 0; column < w / cw; ++column) painter.drawImage(QPoint(column * cw, row * ch), FBitmap, cell(1, 1));
  }
  // The edges are drawn after the centre and tiled every cell; a last tile that runs past the
  // buffer is clipped.
  for (int x = 0; x < w; x += cw) {
    painter.drawImage(QPoint(x, 0), FBitmap, cell(1, 0));
    painter.drawImage(QPoint(x, h - ch), FBitmap, cell(1, 2));
  }
  for (int y = 0; y < h; y += ch) {
    painter.drawImage(QPoint(0, y), FBitmap, cell(0, 1));
    painter.drawImage(QPoint(w - cw, y), FBitmap, cell(2, 1));
  }
  // The corners are drawn last, so they cover the ends of the tiled edges.
  painter.drawImage(QPoint(0, 0), FBitmap, cell(0, 0));
  painter.drawImage(QPoint(w - cw, 0), FBitmap, cell(2, 0));
  painter.drawImage(QPoint(0, h - ch), FBitmap, cell(0, 2));
  painter.drawImage(QPoint(w - cw, h - ch), FBitmap, cell(2, 2));
}

const QImage& TBitmapWindow::InternalBitmap() {
  // The buffer is rebuilt first, so it matches the current size and bitmap even when no paint has
  // run.
  BuildSkin();
  return FInternalBitmap;
}

void TBitmapWindow::paintEvent(QPaintEvent*) {
  BuildSkin();
  QPainter painter(this);
  // With the opaque-paint attribute set, every pixel must be painted, so a window without cells is
  // filled with the palette's window colour.
  if (FCellWidth == 0 || FCellHeight == 0) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  painter.drawImage(0, 0, FInternalBitmap);
}

void TBitmapWindow::mousePressEvent(QMouseEvent* AEvent) {
  // The flag is cleared on each press so that an earlier by-hand move never carries over;
  // MoveByCaption sets it again.
  FMovingByHand = false;
  FState->MouseDown(AEvent);
  AEvent->accept();
}

void TBitmapWindow::mouseMoveEvent(QMouseEvent* AEvent) {
  if (FMovingByHand && (AEvent->buttons() & Qt::LeftButton)) {
    if (QWidget* target = TargetControl()) {
      // New position = recorded position + pointer travel since the press.
      target->move(FOldParentPos + (AEvent->globalPosition().toPoint() - FOldMousePos));
    }
  } else {
    FState->MouseMove(AEvent);
  }
  AEvent->accept();
}

void TBitmapWindow::mouseReleaseEvent(QMouseEvent* AEvent) {
  // A release ends any by-hand move, whichever state is current.
  FMovingByHand = false;
  FState->MouseUp(AEvent);
  AEvent->accept();
}

}  // namespace foundation
