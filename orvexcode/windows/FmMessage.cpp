#include "FmMessage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "CentreOn.h"
#include "foundation/LanguageStrings.h"
#include "foundation/gui/FormPosition.h"
#include "orvexcode/core/Core.h"

namespace windows {

namespace {

QString Text(const char* AKey, const char* ADefault) {
  return QString::fromStdString(foundation::LangText(AKey, ADefault));
}

}  // namespace

TfmMessage::TfmMessage(QWidget* ACentreOn)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FCentreOn(ACentreOn) {
  setObjectName("fmMessage");
  setWindowTitle("OrvexCode");
  resize(460, 170);
  // The notice must not take the keyboard from what the student is typing.
  setAttribute(Qt::WA_ShowWithoutActivating);
  FlbMsg = new QLabel(this);
  FlbMsg->setObjectName("lbMsg");
  FlbMsg->setAlignment(Qt::AlignCenter);
  FlbMsg->setWordWrap(true);
  QFont font = FlbMsg->font();
  font.setBold(true);
  font.setPixelSize(16);
  FlbMsg->setFont(font);
  FbtConnect = new QPushButton(this);
  FbtConnect->setObjectName("btConnect");
  FbtOK = new QPushButton(this);
  FbtOK->setObjectName("btOK");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FbtConnect);
  buttons->addWidget(FbtOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FlbMsg, 1);
  layout->addLayout(buttons);
  QObject::connect(FbtConnect, &QPushButton::clicked, this, [this] {
    // The same request as the pages' connect button: the board the port finder sees, else the
    // page that helps to connect one.
    core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"OrvexCodeConnect"})j");
    TimerTimer();
  });
  QObject::connect(FbtOK, &QPushButton::clicked, this, [this] { TimerTimer(); });

  FTimer.setObjectName("Timer");
  FTimer.setInterval(kShowMs);
  FTimer.setSingleShot(true);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { TimerTimer(); });
  core::TCore::Obj().View().Add(this);
}

TfmMessage::~TfmMessage() { core::TCore::Obj().View().Remove(this); }

const foundation::THandlerTable& TfmMessage::HandlerTable() {
  static const auto table = foundation::THandlerTable::Of<TfmMessage>(
      nullptr, {{"rp_PortClosed", &TfmMessage::rp_PortClosed}, {"rp_PortOpened", &TfmMessage::rp_PortOpened}});
  return table;
}

void TfmMessage::rp_PortClosed(foundation::TJsonData&) {
  // Read on every notice: the student may have switched the language since the last one.
  FlbMsg->setText(Text("Disconnected",
                       "OrvexBoard 연결이 끊어졌어요.\nUSB 케이블을 확인하고 페이지에서 \"보드 연결하기\"를 누르세요."));
  FbtConnect->setText(Text("ConnectBoard", "보드 연결하기"));
  FbtOK->setText(Text("OK", "확인"));
  FTimer.start();
  const bool wasHidden = !isVisible();
  show();
  // Centred once shown, when the window's frame is known, and never off the screen.
  if (wasHidden) {
    CentreOn(this, FCentreOn.data());
    foundation::FitOnScreen(this, 0, 0);
  }
}

void TfmMessage::rp_PortOpened(foundation::TJsonData&) {
  if (isVisible()) TimerTimer();
}

void TfmMessage::TimerTimer() {
  FTimer.stop();
  close();
}

}  // namespace windows
