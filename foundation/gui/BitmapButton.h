#pragma once

// A button drawn from a strip of four equal frames side by side: 0 normal, 1 pointer over,
// 2 pressed, 3 disabled. Setting the strip sizes the button to one frame; the caption is drawn
// centred over the frame. An empty strip paints nothing, not even the caption.
// Threading: the user-interface thread only.

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>

namespace foundation {

class TBitmapButton : public QWidget {
  Q_OBJECT
  // "Caption" of the language tables maps onto "text".
  Q_PROPERTY(QString text READ Caption WRITE SetCaption)

 public:
  explicit TBitmapButton(QWidget* AParent = nullptr);

  const QImage& Bitmap() const { return FBitmap; }
  // Copies the strip and re-cuts the frames; a null image empties the button.
  void SetBitmap(const QImage& AValue);
  void ReloadBitmap();
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& AValue);
  int BitmapIndex() const { return FBitmapIndex; }
  void SetBitmapIndex(int AValue);
  bool MenualDisplay() const { return FMenualDisplay; }
  void SetMenualDisplay(bool AValue);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValue);
  QRgb TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(QRgb AValue);
  bool UseBackgroundColor() const { return FUseBackgroundColor; }
  void SetUseBackgroundColor(bool AValue);
  QColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(const QColor& AValue);
  // The button as last painted.
  const QImage& InternalBitmap() const { return FInternalBitmap; }
  // The frame the next paint shows.
  int CurrentFrame() const;
  bool IsMouseOver() const { return FIsMouseOver; }
  bool IsMouseDown() const { return FIsMouseDown; }

  // Runs when the left button is pressed and released over the enabled button.
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

 private:
  void SplitFrames();
  QImage FrameForPainting(int AIndex) const;

  bool FIsMouseOver = false;
  bool FBitmapIsChanged = true;
  QImage FBitmap;
  std::array<QImage, 4> FBitmaps;
  int FBitmapIndex = 0;
  bool FMenualDisplay = false;
  bool FTransparent = false;
  QRgb FTransparentColor = qRgb(0xFF, 0x00, 0xFF);
  QColor FBackgroundColor = Qt::white;
  bool FUseBackgroundColor = false;
  QImage FInternalBitmap;
  bool FIsMouseDown = false;
  // The left button went down on the button and has not come up yet: only it makes a click.
  bool FIsLeftPressed = false;
  QString FCaption;
};

}  // namespace foundation
