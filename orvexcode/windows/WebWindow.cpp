#include "WebWindow.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>

#include "foundation/gui/FormPosition.h"
#include "foundation/gui/Skins.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/frWeb.h"

namespace windows {

namespace {

// The skin's caption is 34 pixels high and its frame 5 wide.
constexpr int kCaptionHeight = 34;
constexpr int kFrame = 5;

}  // namespace

TWebWindow::TWebWindow(const char* AObjectName, const QString& ATitle, int ADefaultWidth, int ADefaultHeight)
    : foundation::TMultiLanguageForm(nullptr, Qt::Window | Qt::FramelessWindowHint),
      FDefaultWidth(ADefaultWidth),
      FDefaultHeight(ADefaultHeight) {
  setObjectName(AObjectName);
  setWindowTitle(ATitle);
  resize(ADefaultWidth, ADefaultHeight);

  FBitmapWindow = new foundation::TBitmapWindow(this);
  FBitmapWindow->setObjectName("BitmapWindow");
  FBitmapWindow->SetBitmap(foundation::SkinImage("window"));
  FBitmapWindow->SetActiveMouse(true);

  FlbTitle = new QLabel(ATitle, FBitmapWindow);
  FlbTitle->setObjectName("lbTitle");
  QFont titleFont = FlbTitle->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(13);
  FlbTitle->setFont(titleFont);
  QPalette titlePalette = FlbTitle->palette();
  titlePalette.setColor(QPalette::WindowText, Qt::white);
  FlbTitle->setPalette(titlePalette);
  FlbTitle->move(34, 9);
  // The title is part of the caption: presses on it move the window like the skin around it.
  FlbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);

  FplClient = new QWidget(FBitmapWindow);
  FplClient->setObjectName("plClient");
  auto* layout = new QVBoxLayout(FplClient);
  layout->setContentsMargins(0, 0, 0, 0);
  FfrWeb = new web::TfrWeb(FplClient);
  FfrWeb->SetDisableBrowsing(true);
  layout->addWidget(FfrWeb);

  FbtMinimize = AddTitleButton("btMinimize", "minimize");
  FbtFullScreen = AddTitleButton("btFullScreen", "maximize");
  FbtClose = AddTitleButton("btClose", "close");
  FbtMinimize->OnClick = [this] { btMinimizeClick(); };
  FbtFullScreen->OnClick = [this] { btFullScreenClick(); };
  FbtClose->OnClick = [this] { btCloseClick(); };
}

TWebWindow::~TWebWindow() = default;

foundation::TBitmapButton* TWebWindow::AddTitleButton(const char* AName, const QString& AStrip) {
  auto* button = new foundation::TBitmapButton(FBitmapWindow);
  button->setObjectName(AName);
  button->SetBitmap(foundation::SkinImage(AStrip));
  return button;
}

void TWebWindow::resizeEvent(QResizeEvent* AEvent) {
  const int w = width(), h = height();
  FBitmapWindow->setGeometry(0, 0, w, h);
  FplClient->setGeometry(kFrame, kCaptionHeight, w - 2 * kFrame, h - kCaptionHeight - kFrame);
  FlbTitle->resize(std::max(0, w - 34 - 90), 18);
  FbtMinimize->move(w - 82, 4);
  FbtFullScreen->move(w - 56, 4);
  FbtClose->move(w - 30, 4);
  QWidget::resizeEvent(AEvent);
}

void TWebWindow::RunPageScript(const std::string& AScript) {
  FfrWeb->Chromium()->page()->runJavaScript(QString::fromStdString(AScript));
}

void TWebWindow::RestoreAndShow() {
  if (isMinimized() || isMaximized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TWebWindow::SetTopMost(bool AValue) {
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == AValue) return;
  // Changing a window's flags hides it; a shown window is shown again.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, AValue);
  if (visible) show();
}

void TWebWindow::btFullScreenClick() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void TWebWindow::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // A window restored from the task bar is shown again by the window system, not by the program.
  if (AEvent->spontaneous()) return;
  FWasShown = true;
  foundation::LoadFormPosition(core::DataFolder(), this, FDefaultWidth, FDefaultHeight);
  if (!isMaximized() && (width() < FDefaultWidth || height() < FDefaultHeight)) {
    resize(std::max(width(), FDefaultWidth), std::max(height(), FDefaultHeight));
  }
  FormShow();
}

void TWebWindow::closeEvent(QCloseEvent* AEvent) {
  // A window that was never on screen has no placement of its own to keep.
  if (FWasShown && width() >= FDefaultWidth && height() >= FDefaultHeight) {
    foundation::SaveFormPosition(core::DataFolder(), this);
  }
  FormClose();
  AEvent->accept();
}

}  // namespace windows
