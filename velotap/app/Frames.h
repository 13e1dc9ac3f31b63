#pragma once

// The four small frames of the help call, one screen each: connecting to the server, uploading the
// question's documents, waiting for a teacher, and the answer that will come by e-mail.
// Threading: the user-interface thread only.

#include <QLabel>
#include <QPushButton>

#include "StepFrame.h"

namespace velotap {

class TfrLoginPrepare : public TfrStepFrame, public TSingleFrame<TfrLoginPrepare> {
 public:
  TfrLoginPrepare();
  // The call center refused the call: the frame says why, and its one button closes the window.
  void ShowRefusal(const QString& ATitle, const QString& AMessage, const QString& AButton);
  foundation::TBitmapButton* btPicture;
  QLabel* lbLine1;
  QLabel* lbLine2;
  QPushButton* btRefusalClose = nullptr;
};

class TfrUpload : public TfrStepFrame, public TSingleFrame<TfrUpload> {
 public:
  TfrUpload();
  // The progress lines, one per document.
  QLabel* lbMsg;
};

class TfrWaiting : public TfrStepFrame, public TSingleFrame<TfrWaiting> {
 public:
  TfrWaiting();
  foundation::TBitmapButton* btPicture;
};

class TfrEMailInquiry : public TfrStepFrame, public TSingleFrame<TfrEMailInquiry> {
 public:
  TfrEMailInquiry();
  QLabel* lbMsg;
  QPushButton* btConfirm;
};

}  // namespace velotap
