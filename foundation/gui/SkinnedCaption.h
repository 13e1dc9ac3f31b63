#pragma once

// The skinned frame the kit's own windows share: the window picture behind everything (pressing on
// it moves the window), the white bold title in the caption, the client panel inside the frame, and
// the minimize, maximize and close buttons anchored to the right edge. The window builds one in its
// constructor, puts its controls into ClientPanel and calls Layout from its resizeEvent; it wires
// the buttons' OnClick itself.
// Threading: the GUI thread.

#include <QLabel>
#include <QString>
#include <QWidget>

#include "BitmapButton.h"
#include "BitmapWindow.h"

namespace foundation {

class TSkinnedCaption {
 public:
  static constexpr int kFrame = 5;
  static constexpr int kCaptionHeight = 34;

  // Every part is a child of AWindow's picture and so owned by AWindow.
  TSkinnedCaption(QWidget& AWindow, const QString& ATitle);

  // Fits the picture, the client panel, the title and the buttons to the window's size.
  void Layout(int AWidth, int AHeight);

  TBitmapWindow* BitmapWindow;
  QLabel* Title;
  QWidget* ClientPanel;
  TBitmapButton* MinimizeButton;
  TBitmapButton* FullScreenButton;
  TBitmapButton* CloseButton;
};

}  // namespace foundation
