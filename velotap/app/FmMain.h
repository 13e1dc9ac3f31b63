#pragma once

// The help call's one window: it shows the steps of the call's flow (CallFlow.h) over the chat:
// connecting, uploading, waiting for a teacher (or the answer by e-mail), and the chat itself once
// a teacher takes the question; it hands the call center's messages from the bus to the flow and
// asks the student what the flow asks. Closing it ends the question and the call.
// Threading: the user-interface thread only.

#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include <foundation/BusObserver.h>
#include <foundation/JsonData.h>
#include <foundation/gui/BitmapButton.h>
#include <foundation/gui/BitmapWindow.h>

#include "CallFlow.h"
#include "FrChat.h"
#include "SwitchButton.h"

namespace velotap {

class TfmMain : public QWidget, public foundation::TBusObserver {
 public:
  static constexpr int kWidth = 330;
  static constexpr int kHeight = 500;

  explicit TfmMain(TQuestionStart AStart);
  ~TfmMain() override;

  void rp_SocketIsNotConnected(foundation::TJsonData& AMessage);
  void rp_SocketConnected(foundation::TJsonData& AMessage);
  void rp_SocketDisconnected(foundation::TJsonData& AMessage);
  void rp_ConnectionID(foundation::TJsonData& AMessage);
  void rp_OkLogin(foundation::TJsonData& AMessage);
  void rp_Refused(foundation::TJsonData& AMessage);
  void rp_TakenQuestion(foundation::TJsonData& AMessage);
  void rp_AskRemote(foundation::TJsonData& AMessage);

  void btStayOnTopChanged();

  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  // Which step the window shows: "connecting", "uploading", "waiting", "email" or "chat".
  std::string Screen() const;
  bool UploadRunning() const { return FFlow->UploadRunning(); }
  TCallFlow& Flow() { return *FFlow; }

  QLabel* lbTitle;
  foundation::TBitmapWindow* BitmapWindow;
  foundation::TBitmapButton* btClose;
  foundation::TBitmapButton* btFullScreen;
  foundation::TBitmapButton* btMinimize;
  TSwitchButton* btStayOnTop;
  QWidget* plClient;
  TfrChat* frChat;

  // Ends the program without closing the window (the e-mail frame's buttons); by default leaves
  // Qt's loop.
  std::function<void()> OnEndApplication;
  // The student accepted remote control; the remote-control unit connects here. Unset, the teacher
  // is told that remote control failed.
  std::function<void()> OnRemoteAccepted;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  void FormShow();
  void FormClose();
  void ShowStep(TCallFlow::TStep AStep);
  void UploadLine(const QString& AText);
  void ShowRefusal(wire::TTextPacket AType, const std::string& AReason);
  void ShowChat(const wire::TTaken& ATaken);

  bool FShown = false;
  std::unique_ptr<TCallFlow> FFlow;
};

}  // namespace velotap
