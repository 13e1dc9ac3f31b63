#pragma once

// The short notice that the board was disconnected: a stay-on-top window without title-bar
// buttons that closes itself two seconds after it is shown. A second notice while it is shown
// leaves the running timer alone, so the notice still closes two seconds after it appeared.
// Threading: the user-interface thread only.

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "foundation/BusObserver.h"

namespace windows {

class TfmMessage : public QWidget, public foundation::TBusObserver {
 public:
  explicit TfmMessage(QWidget* ACentreOn = nullptr);
  ~TfmMessage() override;

  QLabel& lbMsg() { return *FlbMsg; }
  QTimer& Timer() { return FTimer; }

  void rp_PortClosed(foundation::TJsonData& AJsonData);
  void TimerTimer();
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

 private:
  QPointer<QWidget> FCentreOn;
  QLabel* FlbMsg;
  QTimer FTimer;
};

}  // namespace windows
