#pragma once

// The notice that the board was disconnected: a stay-on-top window without title-bar buttons that
// says what to do next, in the student's language, with a button that connects the board again and
// one that closes the notice. It closes by itself when the board is back, or after a while. A
// second notice while it is shown only keeps it up.
// Threading: the user-interface thread only.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "foundation/BusObserver.h"

namespace windows {

class TfmMessage : public QWidget, public foundation::TBusObserver {
 public:
  // How long the notice stays when nothing else closes it.
  static constexpr int kShowMs = 30000;

  explicit TfmMessage(QWidget* ACentreOn = nullptr);
  ~TfmMessage() override;

  QLabel& lbMsg() { return *FlbMsg; }
  QPushButton& btConnect() { return *FbtConnect; }
  QPushButton& btOK() { return *FbtOK; }
  QTimer& Timer() { return FTimer; }

  void rp_PortClosed(foundation::TJsonData& AJsonData);
  void rp_PortOpened(foundation::TJsonData& AJsonData);
  void TimerTimer();
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

 private:
  QPointer<QWidget> FCentreOn;
  QLabel* FlbMsg;
  QPushButton* FbtConnect;
  QPushButton* FbtOK;
  QTimer FTimer;
};

}  // namespace windows
