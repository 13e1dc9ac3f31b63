#include "FmBlockCoding.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "foundation/LanguageStrings.h"
#include "foundation/gui/FormPosition.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"

namespace blocks {

namespace {

constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 768;

}  // namespace

TfmBlockCoding::TfmBlockCoding(QWidget* AParent) : QWidget(AParent, Qt::Window | Qt::FramelessWindowHint),
      FCaption(*this, "Block Coding") {
  setObjectName("fmBlockCoding");
  setWindowTitle("BlockCoding");
  // A window of its own with its own task-bar entry, drawn with rounded corners by its skin.
  setAttribute(Qt::WA_TranslucentBackground);
  resize(kMinWidth, kMinHeight);

  auto* clientLayout = new QVBoxLayout(FCaption.ClientPanel);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  FFrame = new TfrBlockCoding(FCaption.ClientPanel);
  clientLayout->addWidget(FFrame);

  FCaption.MinimizeButton->OnClick = [this] { btMinimizeClick(); };
  FCaption.FullScreenButton->OnClick = [this] { btFullScreenClick(); };
  FCaption.CloseButton->OnClick = [this] { btCloseClick(); };

  core::TCore::Obj().View().Add(this);
}

TfmBlockCoding::~TfmBlockCoding() { core::TCore::Obj().View().Remove(this); }

void TfmBlockCoding::resizeEvent(QResizeEvent* AEvent) {
  FCaption.Layout(width(), height());
  QWidget::resizeEvent(AEvent);
}

void TfmBlockCoding::rp_BlockCoding(foundation::TJsonData& AJsonData) {
  FFrame->LoadBlocks(AJsonData.GetValues("ID"));
  // The caption in the student's language, as the language may have changed since the last time.
  FCaption.Title->setText(QString::fromStdString(foundation::LangText("BlockCoding", "블록 코딩")));
  FCaption.Title->adjustSize();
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
    // On its screen and above the main window's terminal, where the program's output shows.
    foundation::FitOnScreen(this, kMinWidth, kMinHeight, true);
  }
  QWidget::showEvent(AEvent);
}

void TfmBlockCoding::closeEvent(QCloseEvent* AEvent) {
  if (foundation::LargeEnoughToKeep(this, kMinWidth, kMinHeight, true)) foundation::SaveFormPosition(core::DataFolder(), this);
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
