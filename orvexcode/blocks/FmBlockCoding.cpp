#include "FmBlockCoding.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "foundation/gui/FormPosition.h"
#include "foundation/gui/Skins.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace blocks {

namespace {

constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 768;

}  // namespace

TfmBlockCoding::TfmBlockCoding(QWidget* AParent) : QWidget(AParent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("fmBlockCoding");
  setWindowTitle("BlockCoding");
  // A window of its own with its own task-bar entry, drawn with rounded corners by its skin.
  setAttribute(Qt::WA_TranslucentBackground);
  resize(kMinWidth, kMinHeight);

  FBitmapWindow = new foundation::TBitmapWindow(this);
  FBitmapWindow->setObjectName("BitmapWindow");
  FBitmapWindow->SetBitmap(foundation::SkinImage("window"));
  FBitmapWindow->SetActiveMouse(true);

  FlbTitle = new QLabel("Block Coding", FBitmapWindow);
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
  auto* clientLayout = new QVBoxLayout(FplClient);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  FFrame = new TfrBlockCoding(FplClient);
  clientLayout->addWidget(FFrame);

  FbtMinimize = AddTitleButton("btMinimize", "minimize");
  FbtFullScreen = AddTitleButton("btFullScreen", "maximize");
  FbtClose = AddTitleButton("btClose", "close");
  FbtMinimize->OnClick = [this] { btMinimizeClick(); };
  FbtFullScreen->OnClick = [this] { btFullScreenClick(); };
  FbtClose->OnClick = [this] { btCloseClick(); };

  core::TCore::Obj().View().Add(this);
}

TfmBlockCoding::~TfmBlockCoding() { core::TCore::Obj().View().Remove(this); }

foundation::TBitmapButton* TfmBlockCoding::AddTitleButton(const char* AName, const QString& AStrip) {
  auto* button = new foundation::TBitmapButton(FBitmapWindow);
  button->setObjectName(AName);
  button->SetBitmap(foundation::SkinImage(AStrip));
  return button;
}

void TfmBlockCoding::resizeEvent(QResizeEvent* AEvent) {
  const int w = width(), h = height();
  FBitmapWindow->setGeometry(0, 0, w, h);
  FplClient->setGeometry(5, 34, w - 10, h - 39);
  FbtMinimize->move(w - 82, 4);
  FbtFullScreen->move(w - 56, 4);
  FbtClose->move(w - 30, 4);
  QWidget::resizeEvent(AEvent);
}

void TfmBlockCoding::rp_BlockCoding(foundation::TJsonData& AJsonData) {
  FFrame->LoadBlocks(AJsonData.GetValues("ID"));
  // Modal without a nested event loop: the bus delivery that asked for the window ends at once
  // instead of holding the bus until the window closes.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void TfmBlockCoding::rp_Refresh(foundation::TJsonData&) {
  if (FFrame->isHidden()) close();
}

void TfmBlockCoding::rp_Terminate(foundation::TJsonData&) { close(); }

void TfmBlockCoding::btCloseClick() { close(); }

void TfmBlockCoding::btMinimizeClick() { showMinimized(); }

void TfmBlockCoding::btFullScreenClick() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void TfmBlockCoding::showEvent(QShowEvent* AEvent) {
  if (!AEvent->spontaneous()) {
    foundation::LoadFormPosition(core::DataFolder(), this, kMinWidth, kMinHeight);
    if (width() < kMinWidth || height() < kMinHeight) resize(std::max(width(), kMinWidth), std::max(height(), kMinHeight));
  }
  QWidget::showEvent(AEvent);
}

void TfmBlockCoding::closeEvent(QCloseEvent* AEvent) {
  if (width() >= kMinWidth && height() >= kMinHeight) foundation::SaveFormPosition(core::DataFolder(), this);
  QWidget::closeEvent(AEvent);
}

const foundation::THandlerTable& TfmBlockCoding::HandlerTable() {
  static const auto table = foundation::THandlerTable::Of<TfmBlockCoding>(
      nullptr, {{"rp_BlockCoding", &TfmBlockCoding::rp_BlockCoding},
                {"rp_Refresh", &TfmBlockCoding::rp_Refresh},
                {"rp_Terminate", &TfmBlockCoding::rp_Terminate}});
  return table;
}

}  // namespace blocks
