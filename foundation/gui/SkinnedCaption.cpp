#include "SkinnedCaption.h"

#include <algorithm>

#include "Skins.h"

namespace foundation {

namespace {

TBitmapButton* TitleButton(TBitmapWindow* AParent, const char* AName, const QString& AStrip) {
  auto* button = new TBitmapButton(AParent);
  button->setObjectName(AName);
  button->SetBitmap(SkinImage(AStrip));
  return button;
}

// The title starts right of the window's icon area and stops short of the three buttons.
constexpr int kTitleLeft = 34;
constexpr int kTitleTop = 9;
constexpr int kButtonsWidth = 90;

}  // namespace

TSkinnedCaption::TSkinnedCaption(QWidget& AWindow, const QString& ATitle) {
  BitmapWindow = new TBitmapWindow(&AWindow);
  BitmapWindow->setObjectName("BitmapWindow");
  BitmapWindow->SetBitmap(SkinImage("window"));
  BitmapWindow->SetActiveMouse(true);

  Title = new QLabel(ATitle, BitmapWindow);
  Title->setObjectName("lbTitle");
  QFont titleFont = Title->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(13);
  Title->setFont(titleFont);
  QPalette titlePalette = Title->palette();
  titlePalette.setColor(QPalette::WindowText, Qt::white);
  Title->setPalette(titlePalette);
  Title->move(kTitleLeft, kTitleTop);
  // The title is part of the caption: presses on it move the window like the skin around it.
  Title->setAttribute(Qt::WA_TransparentForMouseEvents);

  ClientPanel = new QWidget(BitmapWindow);
  ClientPanel->setObjectName("plClient");

  // Made after the client panel, so that they sit above it.
  MinimizeButton = TitleButton(BitmapWindow, "btMinimize", "minimize");
  FullScreenButton = TitleButton(BitmapWindow, "btFullScreen", "maximize");
  CloseButton = TitleButton(BitmapWindow, "btClose", "close");
}

void TSkinnedCaption::Layout(int AWidth, int AHeight) {
  BitmapWindow->setGeometry(0, 0, AWidth, AHeight);
  ClientPanel->setGeometry(kFrame, kCaptionHeight, AWidth - 2 * kFrame, AHeight - kCaptionHeight - kFrame);
  Title->resize(std::max({0, AWidth - kTitleLeft - kButtonsWidth, Title->minimumWidth()}), 18);
  // 942, 968 and 994 from the left at the design width of 1024, anchored to the right edge.
  MinimizeButton->move(AWidth - 82, 4);
  FullScreenButton->move(AWidth - 56, 4);
  CloseButton->move(AWidth - 30, 4);
}

}  // namespace foundation
