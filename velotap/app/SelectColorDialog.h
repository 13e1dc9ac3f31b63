#pragma once

// The colour picker: a borderless, always-on-top 100 x 100 window showing a colour wheel with
// per-pixel transparency and a round marker in the middle. Moving over the wheel previews the colour
// under the pointer (white keeps the starting colour); a click chooses it; a click on the marker or
// leaving the window keeps the starting colour. The callback gets the chosen colour when it closes.
// Threading: the user-interface thread only.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

namespace velotap {

class TfmSelectColorDialog : public QWidget {
 public:
  using TCallback = std::function<void(const QColor& AColor)>;

  // Opens the picker centred on ACenter (screen coordinates); it frees itself when it closes.
  static TfmSelectColorDialog* ShowColorPicker(const QPoint& ACenter, const QColor& AStart, TCallback ACallback);

  QColor StartColor() const { return FStartColor; }
  QColor CurrentColor() const { return FCurrentColor; }
  QColor ChosenColor() const { return FChosenColor; }
  // The colour under a point of the window (the starting colour over white or outside the wheel).
  QColor ColorAt(const QPoint& APoint) const;
  // The marker's rectangle, in window coordinates.
  static QRect MarkerRect();

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  TfmSelectColorDialog();
  void Preview(const QColor& AColor);

  QImage FWheel;
  QColor FStartColor;
  QColor FCurrentColor;
  QColor FChosenColor;
  TCallback FCallback;
  bool FClosing = false;
};

}  // namespace velotap
