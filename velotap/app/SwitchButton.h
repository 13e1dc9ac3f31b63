#pragma once

// A picture switch: the strip holds six equal frames side by side, on / on with the pointer over it /
// on and disabled / off / off with the pointer over it / off and disabled. A click toggles it and
// raises OnChange, except when ClickOnly is set: then OnClick runs and toggles it itself.
// Threading: the user-interface thread only.

#include <QImage>
#include <QWidget>
#include <functional>

namespace velotap {

class TSwitchButton : public QWidget {
 public:
  explicit TSwitchButton(QWidget* AParent = nullptr);

  void SetBitmap(const QImage& AStrip);
  bool Switch() const { return FSwitch; }
  void SetSwitch(bool AValue);
  bool ClickOnly() const { return FClickOnly; }
  void SetClickOnly(bool AValue) { FClickOnly = AValue; }
  // The frame painted now (0..5 as above).
  int FrameIndex() const;

  std::function<void()> OnChange;
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  QImage FStrip;
  bool FSwitch = false;
  bool FClickOnly = false;
  bool FIsMouseOver = false;
  bool FIsLeftPressed = false;
};

}  // namespace velotap
