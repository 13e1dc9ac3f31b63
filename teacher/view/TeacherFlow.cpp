/*
 * Message turns each server message into the flow's outputs by its type. It keeps the student of
 * the question taken (0 when none), the document of the last one taken, and the paging of older
 * questions. The commands check that state and pass on to the requests. End clears the student and
 * reports why, whichever path ends the conversation.
 */
#include "TeacherFlow.h"

namespace teacher {

void TTeacherFlow::Message(const wire::TTextMessage& AMessage, int32_t AOwnID) {
  using enum wire::TTextPacket;
  // Taken from the state before this message, so a ptTakenQuestion does not change it for this
  // call.
  const bool mine = FStudentID != 0;
  switch (AMessage.Type) {
    case ptOkLogin:
      if (OnLoggedIn) OnLoggedIn(AMessage.As<wire::TLoginReply>());
      // Set before the first list is asked, so MoreQuestions waits until that list's end arrives.
      FPageAsked = true;
      FRequests.AskUserList();
      break;
    case ptErLogin:
    case ptIDinUse:
      FRequests.LogOut();
      if (OnLoginRefused) OnLoginRefused(AMessage.As<wire::TLoginRefusal>(), AMessage.Type == ptIDinUse);
      break;
    case ptUserListStart:
      // Only the first page, with Before 0, empties the list; later pages add to it.
      if (AMessage.As<wire::TListPage>().Before == 0 && OnListCleared) OnListCleared();
      break;
    case ptUserListEnd: {
      const auto& page = AMessage.As<wire::TListPage>();
      // For example, a page with More and Before 1234 makes the next page ask for questions older
      // than 1234; without More it is 0 and no further page is asked.
      FOlderThan = page.More ? page.Before : 0;
      FPageAsked = false;
      break;
    }
    case ptUserIn:
    case ptNewQuestion: {
      const auto& question = AMessage.As<wire::TQuestion>();
      // Ended questions are skipped only in the list; a new question is always shown.
      if (AMessage.Type == ptUserIn && question.Status == "ended") return;
      if (OnQuestion) OnQuestion(question, AMessage.Type == ptNewQuestion);
      break;
    }
    case ptTakenQuestion: {
      const auto& taken = AMessage.As<wire::TTaken>();
      // State is set and OnConversation fired before OnQuestionGone; the question leaves the list
      // whoever took it.
      if (taken.TakerID == AOwnID) {
        FStudentID = taken.StudentID;
        FDocID = taken.DocID;
        if (OnConversation) OnConversation(taken);
      }
      if (OnQuestionGone) OnQuestionGone(taken.StudentID);
      break;
    }
    case ptIDhasTaken:
      if (OnTakenByAnother) OnTakenByAnother();
      if (OnQuestionGone) OnQuestionGone(AMessage.As<wire::TStudent>().StudentID);
      break;
    case ptChat: {
      const auto& chat = AMessage.As<wire::TChat>();
      if (mine && (chat.FromID == FStudentID || chat.ToID == FStudentID) && OnChatLine) OnChatLine(chat);
      break;
    }
    case ptRemoteAccepted:
    case ptRemoteCanceled:
    case ptRemoteError: {
      // Ignored when no question is taken or the sender is another student.
      if (!mine || AMessage.As<wire::TPeerRequest>().FromID != FStudentID) return;
      if (AMessage.Type == ptRemoteAccepted) {
        if (OnLine) OnLine(TLine::RemoteAccepted);
        if (OnOpenRemote) OnOpenRemote(AMessage.As<wire::TPeerRequest>().Code);
      } else if (OnLine) {
        OnLine(AMessage.Type == ptRemoteCanceled ? TLine::RemoteDeclined : TLine::RemoteFailed);
      }
      break;
    }
    case ptEndQuestion:
      if (mine && AMessage.As<wire::TPeerRequest>().FromID == FStudentID) End(TEnd::StudentEnded);
      break;
    case ptUserOut: {
      const int32_t id = AMessage.As<wire::TUserOut>().ID;
      if (OnQuestionGone) OnQuestionGone(id);
      // Anyone leaving leaves the list; the conversation ends only if it is the student taken.
      if (mine && id == FStudentID) End(TEnd::StudentLeft);
      break;
    }
    default:
      break;
  }
}

void TTeacherFlow::ConnectionLost() {
  End(TEnd::ConnectionLost);
  if (OnConnectionLost) OnConnectionLost();
}

void TTeacherFlow::MoreQuestions() {
  if (FOlderThan == 0 || FPageAsked || !FRequests.AskOlderQuestions) return;
  FPageAsked = true;
  FRequests.AskOlderQuestions(FOlderThan);
}

void TTeacherFlow::Take(int32_t AStudentID) {
  // Only one question at a time, and only a positive student ID.
  if (FStudentID != 0 || AStudentID <= 0) return;
  FRequests.TakeQuestion(AStudentID);
}

void TTeacherFlow::SendChat(const std::string& AText) {
  if (AText.empty() || FStudentID == 0) return;
  // The server returns the line to us too: it is shown then, once delivered.
  FRequests.Chat(FStudentID, AText);
}

void TTeacherFlow::AskRemote() {
  if (FStudentID == 0) return;
  FRequests.AskRemote(FStudentID);
  if (OnLine) OnLine(TLine::RemoteAsked);
}

void TTeacherFlow::EndQuestion() {
  if (FStudentID == 0) return;
  FRequests.EndQuestion(FStudentID);
  // The conversation ends here at once, without a reply from the server.
  End(TEnd::TeacherEnded);
}

void TTeacherFlow::End(TEnd AEnd) {
  FStudentID = 0;
  if (OnConversationEnded) OnConversationEnded(AEnd);
}

}  // namespace teacher
