#pragma once

// The bodies of the call-center text protocol, each decoded once where it enters a program: the
// receiver switches on TTextMessage::Type and reads the struct that type carries. A member that is
// missing reads as empty or 0, as the protocol has always allowed; a body that is no JSON object,
// or a number member that holds no number of its kind, fails to decode.
//
//   type                                        body                 sent by
//   ConnectionID                                TConnectionID        server
//   LoginStudent, LoginTeacher                  TLogin               client
//   OkLogin                                     TLoginReply          server
//   ErLogin, IDinUse                            TLoginRefusal        server
//   NewQuestion, UserIn                         TQuestion            server
//   AskQuestion, DeleteEMailInquiry,
//   AskChatHistory, ChatHistoryStart/End        TDocument            either
//   TakeQuestion, IDhasTaken                    TStudent             either
//   TakenQuestion                               TTaken               server
//   Chat                                        TChat                either
//   EndQuestion, AskRemote, RemoteError,
//   RemoteCanceled, RemoteAccepted              TPeerRequest         either (the server forwards them)
//   EMailInquiry                                TEMailInquiry        client
//   UserOut                                     TUserOut             server
//   Notice                                      TNotice              either
//   UserLevel                                   TUserLevel           either
//   AskUserList, UserListStart/End              TListPage            either
//   every other type                            TNoBody
// Threading: values and pure functions.

#include <cstdint>
#include <string>
#include <variant>

#include <foundation/JsonData.h>

#include "Decoded.h"
#include "TextProtocol.h"

namespace wire {

struct TNoBody {};

struct TConnectionID {
  int32_t ID = 0;  // "id"
};

struct TLogin {
  std::string UserID;  // "user_id"
  std::string UserPW;  // "user_pw"
  int32_t Tag = 0;     // "tag"
};

struct TLoginReply {
  std::string UserID;        // "user_id"
  int32_t UserLevel = 0;     // "user_level"
  int32_t TeacherCount = 0;  // "teacher_count"
};

struct TLoginRefusal {
  std::string Reason;  // "reason"
  std::string UserID;  // "user_id"
};

struct TQuestion {
  int64_t QuestionID = 0;   // "question_id"
  int32_t StudentID = 0;    // "student_id": 0 when the student is offline
  std::string UserID;       // "user_id"
  std::string DocID;        // "doc_id"
  std::string Status;       // "status": "waiting", "taken" or "ended" (UserIn only)
  std::string TakerUserID;  // "taker_user_id" (UserIn only)
};

struct TDocument {
  std::string DocID;  // "doc_id"
};

struct TStudent {
  int32_t StudentID = 0;  // "student_id"
};

struct TTaken {
  int32_t StudentID = 0;    // "student_id"
  int32_t TakerID = 0;      // "taker_id"
  std::string TakerUserID;  // "taker_user_id"
  std::string DocID;        // "doc_id"
};

struct TChat {
  int32_t FromID = 0;     // "from_id"
  int32_t ToID = 0;       // "to_id"
  std::string UserID;     // "user_id"
  std::string Time;       // "time"
  std::string Msg;        // "msg"
  int32_t Color = 0;      // "color"
  int32_t UserLevel = 0;  // "user_level"
};

struct TPeerRequest {
  int32_t FromID = 0;  // "from_id"
  int32_t ToID = 0;    // "to_id"
  int32_t Code = 0;    // "code": the relay's connection number (RemoteAccepted only)
};

struct TEMailInquiry {
  std::string EMail;  // "email"
  std::string DocID;  // "doc_id"
};

struct TUserOut {
  int32_t ID = 0;  // "id"
};

struct TNotice {
  std::string UserID;  // "user_id"
  std::string Time;    // "time"
  std::string Msg;     // "msg"
};

struct TUserLevel {
  std::string UserID;     // "user_id"
  int32_t UserLevel = 0;  // "user_level"
};

// The question list comes in pages, newest first. A request without members (as older viewers send
// it) gets the first page; the end of a page says whether older questions remain and from where to
// ask for them.
struct TListPage {
  int64_t Before = 0;  // "before": AskUserList: questions older than this one (0: from the newest);
                       // UserListEnd: the oldest question of the page, for the next request
  int32_t Count = 0;   // "count": AskUserList: questions wanted (0: the server's page size)
  int32_t More = 0;    // "more": UserListEnd: 1 when older questions remain
};

using TTextBodyValue = std::variant<TNoBody, TConnectionID, TLogin, TLoginReply, TLoginRefusal, TQuestion, TDocument,
                                    TStudent, TTaken, TChat, TPeerRequest, TEMailInquiry, TUserOut, TNotice, TUserLevel,
                                    TListPage>;

// One packet of the text protocol, decoded.
struct TTextMessage {
  TTextPacket Type = TTextPacket::ptNone;
  // The body as it came, for whoever passes it on unchanged (the server's forwarding, the bus).
  foundation::TJsonData Json;
  TTextBodyValue Body;

  // The body of the struct Type carries (see the table above); throws std::bad_variant_access for
  // another.
  template <typename T>
  const T& As() const {
    return std::get<T>(Body);
  }
};

// The error of a body that is no JSON object: a peer that sends one does not speak this protocol.
inline constexpr const char* kNoJsonObject = "the body is no JSON object";

// Decodes one body into T (any struct of the table above).
template <typename T>
TDecoded<T> FromJson(const foundation::TJsonData& ABody);

// Decodes a packet of type AType with the payload AText (empty reads as "{}"). Fails for a type that
// names no packet of the protocol and for a body that does not decode.
TDecoded<TTextMessage> DecodeTextMessage(uint8_t AType, const std::string& AText);

}  // namespace wire
