/*
 * Builds the bodies of the four help-call frames on top of TfrStepFrame. Each constructor passes
 * its title to the base, then fills Body() with text lines from AddText, a centred picture button
 * or a silver push button. Every ending control (picture, refusal button, confirm button) only
 * calls the frame's OnCloseClick, so the owner decides what closing means. ShowRefusal turns the
 * connecting frame into a refusal notice in place instead of opening another frame.
 */
#include "Frames.h"

#include <QHBoxLayout>
#include <QLayout>

#include "Pictures.h"

namespace velotap {

namespace {

// Appends a centred picture button to ABody's layout; the static_cast assumes that layout is a box
// layout, as TfrStepFrame's body is.
foundation::TBitmapButton* AddPicture(QWidget* ABody, const QString& AName, TfrStepFrame* AFrame) {
  auto* button = new foundation::TBitmapButton(ABody);
  button->SetBitmap(Picture(AName));
  button->setCursor(Qt::PointingHandCursor);
  // OnCloseClick is read at click time, so a handler set after the frame is built still applies.
  button->OnClick = [AFrame] {
    if (AFrame->OnCloseClick) AFrame->OnCloseClick();
  };
  // Stretches on both sides keep the button centred at its natural size.
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(button);
  row->addStretch();
  static_cast<QBoxLayout*>(ABody->layout())->addLayout(row);
  return button;
}

// The fixed 110 x 34 size keeps refusal and confirm buttons alike whatever the caption.
QPushButton* SilverButton(const QString& ACaption, QWidget* AParent) {
  auto* button = new QPushButton(ACaption, AParent);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(110, 34);
  // A silver gradient push button.
  button->setStyleSheet(
      "QPushButton { color: #20242C; font-size: 15px; font-weight: bold; border: 1px solid #8A909C;"
      " border-radius: 6px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #C9CDD6); }"
      "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #DDE1E8); }"
      "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #B9BEC8, stop:1 #E8EAEE); }");
  return button;
}

// Same centring row as AddPicture, for any widget.
void AddCentered(QWidget* ABody, QWidget* AWidget) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(AWidget);
  row->addStretch();
  static_cast<QBoxLayout*>(ABody->layout())->addLayout(row);
}

}  // namespace

TfrLoginPrepare::TfrLoginPrepare() : TfrStepFrame(QString::fromUtf8("서버 접속 중 ...")) {
  lbLine1 = AddText(QString::fromUtf8("서버 접속이 완료될 때까지"), 19);
  lbLine2 = AddText(QString::fromUtf8(" 잠시만 기다려 주세요."), 19);
  btPicture = AddPicture(Body(), "connecting", this);
  btPicture->setToolTip(QString::fromUtf8("종료"));
}

// May be called more than once: the button is created and connected only the first time, and its
// caption is set on every call.
void TfrLoginPrepare::ShowRefusal(const QString& ATitle, const QString& AMessage, const QString& AButton) {
  lbTitle->setText(ATitle);
  lbLine1->setText(AMessage);
  lbLine1->setWordWrap(true);
  // Appends to the label's existing style, so its colour from AddText is kept.
  lbLine1->setStyleSheet(lbLine1->styleSheet() + "font-size: 15px;");
  // The second line and the animated picture belong to the waiting state and would contradict the
  // refusal.
  lbLine2->hide();
  btPicture->hide();
  if (!btRefusalClose) {
    btRefusalClose = SilverButton(AButton, Body());
    connect(btRefusalClose, &QPushButton::clicked, this, [this] {
      if (OnCloseClick) OnCloseClick();
    });
    AddCentered(Body(), btRefusalClose);
  }
  btRefusalClose->setText(AButton);
  btRefusalClose->show();
}

TfrUpload::TfrUpload() : TfrStepFrame(QString::fromUtf8("참고자료 업로드 중 ...")) {
  lbMsg = AddText(QString(), 13, true);
  lbMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // No wrapping, so each document's progress stays on one line.
  lbMsg->setWordWrap(false);
  // White text, as the progress reads on a dark board.
  lbMsg->setStyleSheet("color: white; background: #3B4150; border-radius: 8px; padding: 10px;");
  // Expanding lets the progress box fill the body under the title.
  lbMsg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TfrWaiting::TfrWaiting() : TfrStepFrame(QString::fromUtf8("답변 기다리는 중 ...")) {
  btPicture = AddPicture(Body(), "waiting", this);
  btPicture->setToolTip(QString::fromUtf8("종료"));
  // Added after the picture, so the text sits below it.
  AddText(QString::fromUtf8(" 잠시만 기다려 주세요."), 19);
}

TfrEMailInquiry::TfrEMailInquiry() : TfrStepFrame(QString::fromUtf8("이메일로 답변 받기")) {
  lbMsg = AddText(QString::fromUtf8("접속 중인 선생님이 안계십니다.\r\n입력하신 이메일 주소로 답변을 보내드리도록 하겠습니다."), 19);
  btConfirm = SilverButton(QString::fromUtf8("확인"), Body());
  connect(btConfirm, &QPushButton::clicked, this, [this] {
    if (OnCloseClick) OnCloseClick();
  });
  AddCentered(Body(), btConfirm);
}

}  // namespace velotap
