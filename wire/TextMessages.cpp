/*
 * Decodes the payloads of text-protocol packets into typed bodies. DecodeTextMessage rejects type
 * bytes outside the protocol, parses the payload as JSON, and asks BodyOf for an empty value of
 * the struct that type carries. std::visit then calls FromJson for that struct, which fills it
 * through the matching Read overload and a TMembers wrapper. FromJson fails on a body that is not
 * a JSON object or on an EConvertError, and DecodeTextMessage puts the packet name in front of
 * that error.
 */
#include "TextMessages.h"

namespace wire {

using foundation::EConvertError;
using foundation::TJsonData;
using foundation::TJsonValue;

namespace {

// Reads members into a struct; a number member without a number stops the decoding.
class TMembers {
 public:
  // Holds a reference, so a TMembers must not outlive the TJsonData; FromJson only uses it as a
  // temporary inside one call.
  explicit TMembers(const TJsonData& ABody) : FBody(ABody) {}
  void Str(const char* AName, std::string& AValue) const { AValue = FBody.GetValues(AName); }
  void Int(const char* AName, int32_t& AValue) const { AValue = FBody.GetIntegers(AName); }
  // The overload is chosen by the field's declared type, so widening a struct field to int64_t in
  // the header switches it to GetInt64s without a change here.
  void Int(const char* AName, int64_t& AValue) const { AValue = FBody.GetInt64s(AName); }

 private:
  const TJsonData& FBody;
};

// Reads nothing, so a type without a struct accepts any object body; a non-object body is still
// refused in FromJson before this runs.
void Read(const TMembers&, TNoBody&) {}
void Read(const TMembers& AIn, TConnectionID& AOut) { AIn.Int("id", AOut.ID); }
// Members are read in the listed order; a conversion error on "tag" is thrown after both strings
// are set, but FromJson then discards the whole value.
void Read(const TMembers& AIn, TLogin& AOut) {
  AIn.Str("user_id", AOut.UserID);
  AIn.Str("user_pw", AOut.UserPW);
  AIn.Int("tag", AOut.Tag);
}
void Read(const TMembers& AIn, TLoginReply& AOut) {
  AIn.Str("user_id", AOut.UserID);
  AIn.Int("user_level", AOut.UserLevel);
  AIn.Int("teacher_count", AOut.TeacherCount);
}
void Read(const TMembers& AIn, TLoginRefusal& AOut) {
  AIn.Str("reason", AOut.Reason);
  AIn.Str("user_id", AOut.UserID);
}
void Read(const TMembers& AIn, TQuestion& AOut) {
  AIn.Int("question_id", AOut.QuestionID);
  AIn.Int("student_id", AOut.StudentID);
  AIn.Str("user_id", AOut.UserID);
  AIn.Str("doc_id", AOut.DocID);
  AIn.Str("status", AOut.Status);
  AIn.Str("taker_user_id", AOut.TakerUserID);
}
void Read(const TMembers& AIn, TDocument& AOut) { AIn.Str("doc_id", AOut.DocID); }
void Read(const TMembers& AIn, TStudent& AOut) { AIn.Int("student_id", AOut.StudentID); }
void Read(const TMembers& AIn, TTaken& AOut) {
  AIn.Int("student_id", AOut.StudentID);
  AIn.Int("taker_id", AOut.TakerID);
  AIn.Str("taker_user_id", AOut.TakerUserID);
  AIn.Str("doc_id", AOut.DocID);
}
void Read(const TMembers& AIn, TChat& AOut) {
  AIn.Int("from_id", AOut.FromID);
  AIn.Int("to_id", AOut.ToID);
  AIn.Str("user_id", AOut.UserID);
  AIn.Str("time", AOut.Time);
  AIn.Str("msg", AOut.Msg);
  AIn.Int("color", AOut.Color);
  AIn.Int("user_level", AOut.UserLevel);
}
void Read(const TMembers& AIn, TPeerRequest& AOut) {
  AIn.Int("from_id", AOut.FromID);
  AIn.Int("to_id", AOut.ToID);
  AIn.Int("code", AOut.Code);
}
void Read(const TMembers& AIn, TEMailInquiry& AOut) {
  AIn.Str("email", AOut.EMail);
  AIn.Str("doc_id", AOut.DocID);
}
void Read(const TMembers& AIn, TUserOut& AOut) { AIn.Int("id", AOut.ID); }
void Read(const TMembers& AIn, TNotice& AOut) {
  AIn.Str("user_id", AOut.UserID);
  AIn.Str("time", AOut.Time);
  AIn.Str("msg", AOut.Msg);
}
void Read(const TMembers& AIn, TUserLevel& AOut) {
  AIn.Str("user_id", AOut.UserID);
  AIn.Int("user_level", AOut.UserLevel);
}
void Read(const TMembers& AIn, TListPage& AOut) {
  AIn.Int("before", AOut.Before);
  AIn.Int("count", AOut.Count);
  AIn.Int("more", AOut.More);
}

// The struct each type carries, as an empty value of the body variant.
TTextBodyValue BodyOf(TTextPacket AType) {
  using enum TTextPacket;
  // Several types share one struct, and every type not listed, including ptNone, falls to TNoBody;
  // a new case must agree with the table in the header and with TTextBodyValue.
  switch (AType) {
    case ptConnectionID: return TConnectionID{};
    case ptLoginStudent:
    case ptLoginTeacher: return TLogin{};
    case ptOkLogin: return TLoginReply{};
    case ptErLogin:
    case ptIDinUse: return TLoginRefusal{};
    case ptNewQuestion:
    case ptUserIn: return TQuestion{};
    case ptAskQuestion:
    case ptDeleteEMailInquiry:
    case ptAskChatHistory:
    case ptChatHistoryStart:
    case ptChatHistoryEnd: return TDocument{};
    case ptTakeQuestion:
    case ptIDhasTaken: return TStudent{};
    case ptTakenQuestion: return TTaken{};
    case ptChat: return TChat{};
    case ptEndQuestion:
    case ptAskRemote:
    case ptRemoteError:
    case ptRemoteCanceled:
    case ptRemoteAccepted: return TPeerRequest{};
    case ptEMailInquiry: return TEMailInquiry{};
    case ptUserOut: return TUserOut{};
    case ptNotice: return TNotice{};
    case ptUserLevel: return TUserLevel{};
    case ptAskUserList:
    case ptUserListStart:
    case ptUserListEnd: return TListPage{};
    default: return TNoBody{};
  }
}

// A body with no value, or whose top-level value is an array, string or number, counts as no
// object.
bool IsObject(const TJsonData& ABody) {
  return ABody.Value() && ABody.Value()->Kind == TJsonValue::TKind::Object;
}

}  // namespace

// T is default-constructed, so members the body lacks keep the defaults declared in the header
// (empty strings, 0).
template <typename T>
TDecoded<T> FromJson(const TJsonData& ABody) {
  if (!IsObject(ABody)) return TDecoded<T>::Failure(kNoJsonObject);
  T value;
  try {
    Read(TMembers(ABody), value);
  } catch (const EConvertError& e) {
    return TDecoded<T>::Failure(e.what());
  }
  return value;
}

// The template is defined only in this file, so only these types link. A new body struct needs a
// line here, a Read overload, a BodyOf case and a TTextBodyValue alternative.
template TDecoded<TNoBody> FromJson(const TJsonData&);
template TDecoded<TConnectionID> FromJson(const TJsonData&);
template TDecoded<TLogin> FromJson(const TJsonData&);
template TDecoded<TLoginReply> FromJson(const TJsonData&);
template TDecoded<TLoginRefusal> FromJson(const TJsonData&);
template TDecoded<TQuestion> FromJson(const TJsonData&);
template TDecoded<TDocument> FromJson(const TJsonData&);
template TDecoded<TStudent> FromJson(const TJsonData&);
template TDecoded<TTaken> FromJson(const TJsonData&);
template TDecoded<TChat> FromJson(const TJsonData&);
template TDecoded<TPeerRequest> FromJson(const TJsonData&);
template TDecoded<TEMailInquiry> FromJson(const TJsonData&);
template TDecoded<TUserOut> FromJson(const TJsonData&);
template TDecoded<TNotice> FromJson(const TJsonData&);
template TDecoded<TUserLevel> FromJson(const TJsonData&);
template TDecoded<TListPage> FromJson(const TJsonData&);

TDecoded<TTextMessage> DecodeTextMessage(uint8_t AType, const std::string& AText) {
  // Type 0 (ptNone) and every byte above kLastTextPacket are refused; for byte 255 the error reads
  // "packet type 255 is not of the protocol".
  if (AType == 0 || AType > kLastTextPacket)
    return TDecoded<TTextMessage>::Failure("packet type " + std::to_string(int(AType)) + " is not of the protocol");
  TTextMessage message;
  message.Type = TTextPacket(AType);
  // An empty payload becomes "{}" so packets sent without a body decode to defaults instead of
  // failing as no object.
  message.Json = TJsonData(AText.empty() ? std::string("{}") : AText);
  std::string error;
  // BodyOf picks the struct at run time; decltype(AEmpty) hands that struct to FromJson, so each
  // alternative gets its own instantiation.
  message.Body = std::visit(
      [&](auto AEmpty) -> TTextBodyValue {
        auto decoded = FromJson<decltype(AEmpty)>(message.Json);
        if (!decoded) {
          error = decoded.Error();
          // The empty value is returned only to satisfy the lambda's return type; the error set
          // here makes the function fail below.
          return AEmpty;
        }
        return std::move(decoded).Value();
      },
      BodyOf(message.Type));
  // For example, type 29 with a JSON array as payload fails as "Chat - the body is no JSON
  // object".
  if (!error.empty()) return TDecoded<TTextMessage>::Failure(TextPacketName(AType) + " - " + error);
  return message;
}

}  // namespace wire
