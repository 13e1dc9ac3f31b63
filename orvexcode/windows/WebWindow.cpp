#include "WebWindow.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>

#include "foundation/gui/FormPosition.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/frWeb.h"

namespace windows {

TWebWindow::TWebWindow(const char* AObjectName, const QString& ATitle, int ADefaultWidth, int ADefaultHeight)
    : foundation::TMultiLanguageForm(nullptr, Qt::Window | Qt::FramelessWindowHint),
      FDefaultWidth(ADefaultWidth),
      FDefaultHeight(ADefaultHeight),
      FCaption(*this, ATitle) {
  setObjectName(AObjectName);
  setWindowTitle(ATitle);
  resize(ADefaultWidth, ADefaultHeight);

  auto* layout = new QVBoxLayout(FCaption.ClientPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  FfrWeb = new web::TfrWeb(FCaption.ClientPanel);
  FfrWeb->SetDisableBrowsing(true);
  layout->addWidget(FfrWeb);

  FCaption.MinimizeButton->OnClick = [this] { btMinimizeClick(); };
  FCaption.FullScreenButton->OnClick = [this] { btFullScreenClick(); };
  FCaption.CloseButton->OnClick = [this] { btCloseClick(); };
}

TWebWindow::~TWebWindow() = default;

void TWebWindow::resizeEvent(QResizeEvent* AEvent) {
  FCaption.Layout(width(), height());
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
  // On its screen, above the main window's terminal where there is room, so that the output of a
  // program run from here stays in sight.
  foundation::FitOnScreen(this, FDefaultWidth, FDefaultHeight, true);
  FormShow();
}

void TWebWindow::closeEvent(QCloseEvent* AEvent) {
  // A window that was never on screen has no placement of its own to keep.
  if (FWasShown && foundation::LargeEnoughToKeep(this, FDefaultWidth, FDefaultHeight, true)) {
    foundation::SaveFormPosition(core::DataFolder(), this);
  }
  FormClose();
  AEvent->accept();
}

}  // namespace windows
