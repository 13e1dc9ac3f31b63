#include "CallFlow.h"

#include <foundation/Trace.h>

namespace velotap {

TCallFlow::TCallFlow(TQuestionStart AStart, TRequests ARequests, TServices AServices)
    : FStart(std::move(AStart)),
      FRequests(std::move(ARequests)),
      FServices(std::move(AServices)),
      FMainThread(foundation::TDispatcher::Main()) {}

TCallFlow::~TCallFlow() { StopUpload(); }

void TCallFlow::SetStep(TStep AStep) {
  FStep = AStep;
  if (OnStep) OnStep(AStep);
}

void TCallFlow::ConnectFailed() {
  if (OnConnectFailed) OnConnectFailed();
}

void TCallFlow::ConnectionNumbered() {
  std::string user = FServices.UserName ? FServices.UserName() : std::string();
  if (user.empty()) user = "Unknown";
  FRequests.LoginStudent(user);
}

void TCallFlow::LoggedIn(const wire::TLoginReply& AReply) {
  // A second login reply (the server repeats none, but a peer might) must not start a second upload.
  if (FClosed || FRefused || UploadRunning() || FStep != TStep::Connecting) return;
  FTeacherCount = AReply.TeacherCount;
  SetStep(TStep::Uploading);
  StartUpload();
}

void TCallFlow::StartUpload() {
  std::vector<TDocument> documents = {{"질문 내용 업로드", FStart.ID + ".question", false},
                                      {"에디터 내용 업로드", FStart.ID + ".editor", false},
                                      {"터미널 내용 업로드", FStart.ID + ".terminal", false}};
  if (FStart.ScreenShot) documents.push_back({"스크린 샷 업로드", FStart.ID + ".jpg", true});
  FUploadCanceled = false;
  // The first line shows at once, so the frame is never empty.
  if (OnUploadText) OnUploadText(documents.front().Title);
  auto show = [this](std::string AText) {
    FMainThread.PostTask([this, text = std::move(AText)] {
      if (OnUploadText) OnUploadText(text);
    });
  };
  FUploadThread = std::thread([this, documents, show] {
    bool first = true;
    for (const TDocument& document : documents) {
      if (FUploadCanceled) return;
      if (!first) show("\r\n" + document.Title);
      first = false;
      if (document.Capture && FServices.Capture) {
        try {
          FServices.Capture(document.FileName);
        } catch (const std::exception& e) {
          foundation::Trace(std::string("TCallFlow.Upload - screenshot: ") + e.what());
        }
      }
      const bool ok = FServices.Upload && FServices.Upload(document.FileName);
      show(ok ? " → OK!" : " → Error! (또는 내용 없음)");
    }
    if (!FUploadCanceled) FMainThread.PostTask([this] { UploadFinished(); });
  });
}

void TCallFlow::StopUpload() {
  FUploadCanceled = true;
  if (FUploadThread.joinable()) FUploadThread.join();
}

void TCallFlow::UploadFinished() {
  if (FClosed || FRefused) return;
  if (FUploadThread.joinable()) FUploadThread.join();
  FRequests.AskQuestion(FStart.ID);
  if (FServices.KeepDocuments) FServices.KeepDocuments();
  if (FTeacherCount != 0) {
    SetStep(TStep::Waiting);
  } else {
    FRequests.EMailInquiry(FStart.ID);
    SetStep(TStep::EMail);
  }
}

void TCallFlow::QuestionTaken(const wire::TTaken& ATaken, int32_t AOwnID) {
  if (ATaken.StudentID != AOwnID) return;
  // A teacher who came online after the question was filed for an answer by e-mail takes it live.
  FTeacherID = ATaken.TakerID;
  SetStep(TStep::Chat);
  if (OnChat) OnChat(ATaken);
}

void TCallFlow::RemoteAsked() {
  if (OnRemoteAsked) OnRemoteAsked();
}

void TCallFlow::Refused(wire::TTextPacket AType, const std::string& AReason) {
  if (FClosed || FRefused || FStep == TStep::Chat) return;
  FRefused = true;
  foundation::Trace("TCallFlow - the call center refused the call: " + wire::TextPacketName(uint8_t(AType)) + " " + AReason);
  // Nothing more goes up: the question will not be filed, and what reached the store is withdrawn
  // when the window closes.
  FUploadCanceled = true;
  if (OnRefused) OnRefused(AType, AReason);
}

void TCallFlow::RemoteAnswered(bool AAccepted) {
  if (!AAccepted) {
    FRequests.RemoteCanceled(FTeacherID);
  } else if (OnRemoteAccepted) {
    OnRemoteAccepted();
  } else {
    foundation::Trace("TCallFlow.RemoteAnswered - accepted, but this build has no remote control");
    if (OnRemoteFailed) OnRemoteFailed(FTeacherID);
  }
}

void TCallFlow::Close() {
  if (FClosed) return;
  FClosed = true;
  // A close while the documents go up stops after the current one: the question is not filed and
  // what reached the store is withdrawn with the rest at the end.
  StopUpload();
  FRequests.EndQuestion(FTeacherID);
  if (OnFinished) OnFinished();
}

void TCallFlow::LeaveForEMail() {
  FClosed = true;
  if (OnEndApplication) OnEndApplication();
}

}  // namespace velotap
