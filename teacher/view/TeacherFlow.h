#pragma once

// The teacher's course through the call center, free of widgets: the login's outcome, the list of
// questions, the one question taken at a time with its chat, remote control and end. It decides
// what each message of the server means for the question taken; the main window shows what it
// reports and hands it the teacher's commands, which go to the call center through the requests.
// Threading: the main thread (the session hands the server's messages over to it).

#include <cstdint>
#include <functional>
#include <string>

#include <wire/TextMessages.h>

namespace teacher {

class TTeacherFlow {
 public:
  // The conversation's system lines.
  enum class TLine { RemoteAsked, RemoteAccepted, RemoteDeclined, RemoteFailed };
  // Why the conversation ended.
  enum class TEnd { StudentEnded, StudentLeft, TeacherEnded, ConnectionLost };

  struct TRequests {
    std::function<void()> AskUserList;
    // The page of open questions older than ABefore.
    std::function<void(int64_t ABefore)> AskOlderQuestions;
    std::function<void(int32_t AStudentID)> TakeQuestion;
    std::function<void(int32_t AStudentID, const std::string& AText)> Chat;
    std::function<void(int32_t AStudentID)> AskRemote;
    std::function<void(int32_t AStudentID)> EndQuestion;
    std::function<void()> LogOut;
  };

  explicit TTeacherFlow(TRequests ARequests) : FRequests(std::move(ARequests)) {}

  // A message of the server; AOwnID is this connection's number.
  void Message(const wire::TTextMessage& AMessage, int32_t AOwnID);
  void ConnectionLost();

  // The teacher's commands; each does nothing when it does not fit the moment.
  void Refresh() { FRequests.AskUserList(); }
  // The teacher scrolled to the end of the list: the next page of older questions, when there is
  // one and no page is on its way.
  void MoreQuestions();
  void Take(int32_t AStudentID);
  void SendChat(const std::string& AText);
  void AskRemote();
  void EndQuestion();

  // The student whose question is taken; 0 when none is.
  int32_t StudentID() const { return FStudentID; }
  // The last question taken: its documents stay at hand after its end.
  const std::string& DocID() const { return FDocID; }

  // Outputs.
  std::function<void(const wire::TLoginReply& AReply)> OnLoggedIn;
  std::function<void(const wire::TLoginRefusal& ARefusal, bool AInUse)> OnLoginRefused;
  // The list starts again: the first page comes (a later page adds to the list).
  std::function<void()> OnListCleared;
  // A question to list (AIsNew: it has just come in, and goes to the top; a listed one goes below
  // those listed before it, the list being newest first); ended ones are not listed.
  std::function<void(const wire::TQuestion& AQuestion, bool AIsNew)> OnQuestion;
  std::function<void(int32_t AStudentID)> OnQuestionGone;
  std::function<void()> OnTakenByAnother;
  // This teacher took the question; fired before the question leaves the list.
  std::function<void(const wire::TTaken& ATaken)> OnConversation;
  std::function<void(const wire::TChat& AChat)> OnChatLine;
  std::function<void(TLine ALine)> OnLine;
  std::function<void(int32_t ANumber)> OnOpenRemote;
  std::function<void(TEnd AEnd)> OnConversationEnded;
  std::function<void()> OnConnectionLost;

 private:
  void End(TEnd AEnd);

  const TRequests FRequests;
  int32_t FStudentID = 0;
  std::string FDocID;
  // Where the last page ended, 0 when no older questions remain; whether a page is on its way.
  int64_t FOlderThan = 0;
  bool FPageAsked = false;
};

}  // namespace teacher
