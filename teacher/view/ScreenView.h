#pragma once

// The student's screen, scaled to fit the widget with its aspect kept and centred. The pointer's
// place over the picture is turned back into the student's screen pixels, and the teacher's keys,
// buttons and wheel go to the student as they happen.
// Threading: the main thread.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>
#include <set>

namespace teacher {

class TRemoteViewerLink;

class TScreenView : public QWidget {
  Q_OBJECT
 public:
  explicit TScreenView(TRemoteViewerLink& ALink, QWidget* AParent = nullptr);

  void SetPicture(QImage APicture);
  const QImage& Picture() const { return FPicture; }
  // Where the picture is drawn in the widget.
  QRect PictureRect() const;
  // The student's pixel under AWidgetPoint, or nothing outside the picture.
  std::optional<QPoint> StudentPoint(QPoint AWidgetPoint) const;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void keyReleaseEvent(QKeyEvent* AEvent) override;
  // Tab belongs to the student, not to this window's focus chain.
  bool focusNextPrevChild(bool ANext) override;
  // Keys and buttons still down when the view loses the focus would stay down on the student's
  // machine, which never sees their release: they are released there.
  void focusOutEvent(QFocusEvent* AEvent) override;

 private:
  void MovePointer(QPoint AWidgetPoint);
  void Key(QKeyEvent* AEvent, bool ADown);

  TRemoteViewerLink& FLink;
  QImage FPicture;
  std::optional<QPoint> FLastSent;
  std::set<uint16_t> FKeysDown;
  Qt::MouseButtons FButtonsDown;
};

}  // namespace teacher
