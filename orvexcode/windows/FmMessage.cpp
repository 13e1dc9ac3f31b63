#include "FmMessage.h"

#include <QVBoxLayout>

#include "foundation/LanguageStrings.h"
#include "CentreOn.h"
#include "orvexcode/core/Core.h"

namespace windows {

TfmMessage::TfmMessage(QWidget* ACentreOn)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FCentreOn(ACentreOn) {
  setObjectName("fmMessage");
  setWindowTitle("Message");
  resize(350, 100);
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
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FlbMsg);
  FTimer.setObjectName("Timer");
  FTimer.setInterval(2000);
  // Qt's default coarse timers may fire up to 5 % early; the notice stays its full two seconds.
  FTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { TimerTimer(); });
  core::TCore::Obj().View().Add(this);
}

TfmMessage::~TfmMessage() { core::TCore::Obj().View().Remove(this); }

const foundation::THandlerTable& TfmMessage::HandlerTable() {
  static const auto table = foundation::THandlerTable::Of<TfmMessage>(nullptr, {{"rp_PortClosed", &TfmMessage::rp_PortClosed}});
  return table;
}

void TfmMessage::rp_PortClosed(foundation::TJsonData&) {
  FlbMsg->setText(QString::fromStdString(foundation::LangText("Disconnected", "오벡스보드 접속이 끊어졌습니다.")));
  // Enabling a running timer does not restart it.
  if (!FTimer.isActive()) FTimer.start();
  const bool wasHidden = !isVisible();
  show();
  // Centred once shown, when the window's frame is known.
  if (wasHidden) CentreOn(this, FCentreOn.data());
}

void TfmMessage::TimerTimer() {
  FTimer.stop();
  close();
}

}  // namespace windows
