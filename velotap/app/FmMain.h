#pragma once

// The help call's one window. It connects to the call center, logs the student in, uploads the
// question's documents, files the question and then shows the frame of each step over the chat:
// connecting, uploading, waiting for a teacher (or the answer by e-mail), and the chat itself once
// a teacher takes the question. Closing it ends the question and the call.
// Threading: the user-interface thread only. The uploads run on a worker thread of their own
// (FUploadThread) that reports each line back to this thread; the window joins it before it
// finishes the call, so the document manager is never used by both at once.

#include <QLabel>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <foundation/BusObserver.h>
#include <foundation/JsonData.h>
#include <foundation/gui/BitmapButton.h>
#include <foundation/gui/BitmapWindow.h>

#include "FrChat.h"
#include "SwitchButton.h"

namespace velotap {

struct TQuestionStart {
  std::string ID;           // -id=
  bool ScreenShot = false;  // -screen_shot=true
};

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
  void rp_TakenQuestion(foundation::TJsonData& AMessage);
  void rp_AskRemote(foundation::TJsonData& AMessage);

  void btStayOnTopChanged();

  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  // Which step the window shows: "connecting", "uploading", "waiting", "email" or "chat".
  std::string Screen() const;
  bool UploadRunning() const { return FUploadThread.joinable(); }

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
  void StartUpload();
  void UploadLine(const QString& AText);
  void UploadFinished();
  void StopUpload();
  void ShowWaiting();
  void ShowEMail();

  TQuestionStart FStart;
  bool FShown = false;
  bool FClosed = false;
  int FTeacherCount = 0;
  std::thread FUploadThread;
  std::atomic<bool> FUploadCanceled{false};
};

}  // namespace velotap
