#pragma once

// The course of a help call, free of widgets: once the call center numbers the connection the
// student logs in; the login reply starts the upload of the question's documents; once they are up
// the question is filed, and the call waits for a teacher, or, with no teacher online, leaves the
// question for an answer by e-mail; a teacher who takes it turns the call into a chat. Closing ends
// the question once. The flow reports each step and line through its outputs; the window shows
// them, and the program's main wires the requests to the text client.
// Threading: the main thread. The uploads run on a worker thread of their own, which posts each line
// back through the main thread's dispatcher; the flow joins it before it files or ends the question,
// so the document store is never used by both at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <foundation/HandleComponent.h>
#include <wire/TextMessages.h>

namespace velotap {

struct TQuestionStart {
  std::string ID;           // -id=
  bool ScreenShot = false;  // -screen_shot=true
};

class TCallFlow {
 public:
  enum class TStep { Connecting, Uploading, Waiting, EMail, Chat };

  // What the flow asks of the call center.
  struct TRequests {
    std::function<void(const std::string& AUserID)> LoginStudent;
    std::function<void(const std::string& ADocID)> AskQuestion;
    std::function<void(const std::string& ADocID)> EMailInquiry;
    std::function<void(int32_t ATeacherID)> EndQuestion;
    std::function<void(int32_t ATeacherID)> RemoteCanceled;
  };
  // What the flow needs of the machine; Upload and Capture run on the upload thread.
  struct TServices {
    std::function<std::string()> UserName;
    std::function<void(const std::string& AFileName)> Capture;
    std::function<bool(const std::string& AFileName)> Upload;
    // The question is filed: its documents stay in the store when the call ends.
    std::function<void()> KeepDocuments;
  };

  TCallFlow(TQuestionStart AStart, TRequests ARequests, TServices AServices);
  ~TCallFlow();
  TCallFlow(const TCallFlow&) = delete;
  TCallFlow& operator=(const TCallFlow&) = delete;

  // From the call center.
  void ConnectFailed();
  void ConnectionNumbered();
  void LoggedIn(const wire::TLoginReply& AReply);
  // AOwnID is this connection's number: a question taken is ours only when it names it.
  void QuestionTaken(const wire::TTaken& ATaken, int32_t AOwnID);
  void RemoteAsked();
  // The call center refused the call (ErLogin, IDinUse, IDhasTaken) before a teacher took it: the
  // student is told, and the uploads stop; the call then only ends.
  void Refused(wire::TTextPacket AType, const std::string& AReason);
  // From the student.
  void RemoteAnswered(bool AAccepted);
  // Ends the call: stops the uploads after the current one and ends the question. Once.
  void Close();
  // Ends the program without ending the question, left for an answer by e-mail.
  void LeaveForEMail();

  TStep Step() const { return FStep; }
  bool UploadRunning() const { return FUploadThread.joinable(); }
  bool Closed() const { return FClosed; }
  bool WasRefused() const { return FRefused; }
  // The teacher who took the question; 0 before.
  int32_t TeacherID() const { return FTeacherID; }

  // Outputs, all on the main thread.
  std::function<void(TStep AStep)> OnStep;
  // A piece of the upload frame's text (a step's title, or its outcome).
  std::function<void(const std::string& AText)> OnUploadText;
  std::function<void(const wire::TTaken& ATaken)> OnChat;
  // The call center cannot be reached: the student is told, and the call closes.
  std::function<void()> OnConnectFailed;
  std::function<void(wire::TTextPacket AType, const std::string& AReason)> OnRefused;
  // The teacher asks for remote control: the student is asked, who answers with RemoteAnswered.
  std::function<void()> OnRemoteAsked;
  // The student agreed: the remote-control link starts (unset: the teacher is told it failed).
  std::function<void()> OnRemoteAccepted;
  std::function<void(int32_t ATeacherID)> OnRemoteFailed;
  // The call has ended (Close): the program tears down.
  std::function<void()> OnFinished;
  // The program ends, the question left open (LeaveForEMail).
  std::function<void()> OnEndApplication;

 private:
  struct TDocument {
    std::string Title;
    std::string FileName;
    bool Capture = false;
  };
  void SetStep(TStep AStep);
  void StartUpload();
  void UploadFinished();
  void StopUpload();

  const TQuestionStart FStart;
  const TRequests FRequests;
  const TServices FServices;
  TStep FStep = TStep::Connecting;
  bool FClosed = false;
  bool FRefused = false;
  int FTeacherCount = 0;
  int32_t FTeacherID = 0;
  foundation::THandleComponent FMainThread;
  std::thread FUploadThread;
  std::atomic<bool> FUploadCanceled{false};
};

}  // namespace velotap
