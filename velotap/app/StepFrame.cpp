/*
 * Builds the shared skinned panel: a TBitmapWindow filling the frame with the window picture, a
 * title label, a close button, and a body widget with a vertical layout where subclasses add
 * controls. Each frame registers with TCore's view when built and removes itself when destroyed.
 * ShowOn later reparents the frame onto a host widget and covers it.
 */
#include "StepFrame.h"

#include <QVBoxLayout>

#include "Core.h"
#include "Pictures.h"

namespace velotap {

namespace {
// The skin's title bar and border (artwork/make_artwork.py draws them so).
constexpr int kTitleHeight = 34;
constexpr int kBorder = 5;
}  // namespace

const foundation::THandlerTable& TfrStepFrame::HandlerTable() {
  // Empty: step frames handle no bus messages.
  static const foundation::THandlerTable table;
  return table;
}

TfrStepFrame::TfrStepFrame(const QString& ATitle, QWidget* AParent) : QWidget(AParent) {
  resize(kWidth, kHeight);
  FPanel = new foundation::TBitmapWindow(this);
  FPanel->SetBitmap(Picture("window"));
  FPanel->setGeometry(0, 0, kWidth, kHeight);

  lbTitle = new QLabel(ATitle, FPanel);
  lbTitle->setStyleSheet("color: white; font-weight: bold;");
  QFont font = lbTitle->font();
  font.setPixelSize(14);
  lbTitle->setFont(font);
  // Leaves 50 pixels on the right for the close button; height 32 fits inside the 34-pixel title
  // bar.
  lbTitle->setGeometry(12, 0, kWidth - 50, kTitleHeight - 2);
  // Mouse presses on the title pass to the panel, so dragging the title moves the window.
  lbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);

  btClose = new foundation::TBitmapButton(FPanel);
  btClose->SetBitmap(Picture("close"));
  btClose->setToolTip(QString::fromUtf8("종료"));
  // The button's own width places it 6 pixels from the right edge, whatever the picture's size.
  btClose->move(kWidth - btClose->width() - 6, 5);
  btClose->OnClick = [this] {
    if (OnCloseClick) OnCloseClick();
  };

  FBody = new QWidget(FPanel);
  // Inside the skin's border: x 5, y 34, 310 wide and 240 - 34 - 5 = 201 high.
  FBody->setGeometry(kBorder, kTitleHeight, kWidth - 2 * kBorder, kHeight - kTitleHeight - kBorder);
  FBody->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  auto* layout = new QVBoxLayout(FBody);
  layout->setContentsMargins(12, 8, 12, 10);
  layout->setSpacing(4);
  // Paired with Remove in the destructor, so the view never keeps a freed frame.
  TCore::Obj().View().Add(this);
}

TfrStepFrame::~TfrStepFrame() { TCore::Obj().View().Remove(this); }

// Labels stack down the body in the order they are added.
QLabel* TfrStepFrame::AddText(const QString& AText, int APixelSize, bool ABold) {
  auto* label = new QLabel(AText, FBody);
  QFont font = label->font();
  font.setPixelSize(APixelSize);
  font.setBold(ABold);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setStyleSheet("color: #2B3040;");
  FBody->layout()->addWidget(label);
  return label;
}

void TfrStepFrame::ShowOn(QWidget* AParent) {
  // Resizing the host first makes the frame's geometry below cover the whole 320 x 240.
  AParent->resize(kWidth, kHeight);
  setParent(AParent);
  setGeometry(0, 0, AParent->width(), AParent->height());
  FPanel->setGeometry(0, 0, width(), height());
  // Drags on the panel move AParent rather than the frame inside it.
  FPanel->SetTargetControl(AParent);
  // Raised so it covers the chat frame already on the host.
  raise();
  show();
}

}  // namespace velotap
