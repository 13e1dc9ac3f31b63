/*
 * Turns calls into framed text packets and turns received packets into typed messages, all over
 * one socket client. The constructor wires the socket's callbacks to the public events and to
 * on_Received. Each sp_ sender builds a JSON body, with members in call order, and passes it to
 * Send, which frames it and drops it when disconnected or oversized. on_Received decodes each
 * packet, tags it with its type name, updates the connection number and login record for the types
 * that carry them, then hands it to OnMessage. Connect resets FDisconnectedFired, which the
 * disconnect and error callbacks share so that a loss is reported at most once.
 */
#include "TextClient.h"

#include <chrono>
#include <random>

#include <foundation/Trace.h>
#include <wire/TextBody.h>

namespace velotap {

using foundation::TJsonData;

using TBody = wire::TTextBody;

TTextClient::TTextClient() {
  FSocket.SetUseNagel(true);
  FSocket.OnConnected = [this](TSuperSocketClient&) {
    if (OnSocketConnected) OnSocketConnected();
  };
  FSocket.OnDisconnected = [this](TSuperSocketClient&) {
    // exchange returns the previous value, so only the first disconnect after a Connect reaches
    // OnSocketDisconnected; later ones, or one that follows an error, return here.
    if (FDisconnectedFired.exchange(true)) return;
    if (OnSocketDisconnected) OnSocketDisconnected();
  };
  FSocket.OnError = [this](TSuperSocketClient&, int, const std::string&) {
    // Setting the flag first means that an OnDisconnected raised by the Disconnect below returns
    // early, so a failed connect is reported only as OnSocketIsNotConnected, as the
    // once-per-connect test expects.
    FDisconnectedFired.store(true);
    FSocket.Disconnect();
    if (OnSocketIsNotConnected) OnSocketIsNotConnected();
  };
  FSocket.OnReceived = [this](TSuperSocketClient&, wire::TPacket APacket) { on_Received(APacket); };
}

// The instance from Obj is never deleted, so this runs only for clients built directly, such as a
// test fixture's member.
TTextClient::~TTextClient() { FSocket.Terminate(); }

TTextClient& TTextClient::Obj() {
  static TTextClient* client = new TTextClient();  // lives until the process ends
  return *client;
}

void TTextClient::Connect(const std::string& AHost, int APort) {
  // Cleared before the socket starts connecting, so the callbacks of this attempt see it reset and
  // the new connection can report its own loss.
  FDisconnectedFired.store(false);
  FSocket.Connect(AHost, APort);
}

void TTextClient::Disconnect() { FSocket.Disconnect(); }
void TTextClient::Terminate() { FSocket.Terminate(); }

void TTextClient::Send(wire::TTextPacket APacketType, const std::string& AText) {
  // Dropped without any trace when not connected, unlike an oversized body below.
  if (!FSocket.Connected()) return;
  const auto packet = wire::TPacketBuffer::Make(uint8_t(APacketType), AText);
  // Make yields nothing when the text cannot fit in one packet; the test's 40000-character chat
  // takes this path, and the connection stays usable for the next send.
  if (!packet) {
    foundation::Trace("TTextClient.Send - " + wire::TextPacketName(uint8_t(APacketType)) + " not sent: the text is too long");
    return;
  }
  FSocket.Send(packet->View());
}

std::string TTextClient::UserID() const {
  // FJsonData is written on the I/O thread by on_Received, so every read takes FLock; LoginRecord
  // returns a copy for the same reason.
  std::lock_guard lock(FLock);
  return FJsonData.GetValues("user_id");
}

int32_t TTextClient::UserLevel() const {
  std::lock_guard lock(FLock);
  return FJsonData.GetIntegers("user_level");
}

TJsonData TTextClient::LoginRecord() const {
  std::lock_guard lock(FLock);
  return FJsonData;
}

// The low part keeps AConnectionID % kLoginTagModulus: for connection 5 every tag satisfies tag %
// kLoginTagModulus == 5, which the login test checks; for a negative id such as -7 the remainder
// keeps the id's sign.
int32_t TTextClient::LoginTag(int32_t AConnectionID) {
  // Re-seeded from the clock for every login, so that the high part changes each time.
  std::mt19937 random(uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  // high lies in [0, kLoginTagModulus) because the modulo is taken on the unsigned draw before the
  // cast.
  const int32_t high = int32_t(random() % uint32_t(wire::kLoginTagModulus));
  return high * wire::kLoginTagModulus + AConnectionID % wire::kLoginTagModulus;
}

void TTextClient::sp_LoginStudent(const std::string& AUserID, const std::string& AUserPW) {
  // The tag uses ConnectionID(), which stays 0 until a ConnectionID packet has been handled, so a
  // login sent before then carries a tag with low part 0.
  Send(wire::TTextPacket::ptLoginStudent,
       TBody().Str("user_id", AUserID).Str("user_pw", AUserPW).Int("tag", LoginTag(ConnectionID())).Text());
}

void TTextClient::sp_LoginTeacher(const std::string& AUserID, const std::string& AUserPW) {
  Send(wire::TTextPacket::ptLoginTeacher,
       TBody().Str("user_id", AUserID).Str("user_pw", AUserPW).Int("tag", LoginTag(ConnectionID())).Text());
}

void TTextClient::sp_AskQuestion(const std::string& ADocID) {
  Send(wire::TTextPacket::ptAskQuestion, TBody().Str("doc_id", ADocID).Text());
}

void TTextClient::sp_TakeQuestion(int32_t AStudentID) {
  Send(wire::TTextPacket::ptTakeQuestion, TBody().Int("student_id", AStudentID).Text());
}

void TTextClient::sp_EndQuestion(int32_t APeerID) {
  // from_id is this client's connection number; to_id may be 0, which the test sends for a
  // question ended before any teacher took it.
  Send(wire::TTextPacket::ptEndQuestion, TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Text());
}

void TTextClient::sp_AskRemote(int32_t APeerID) {
  Send(wire::TTextPacket::ptAskRemote, TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Text());
}

void TTextClient::sp_RemoteError(int32_t APeerID) {
  Send(wire::TTextPacket::ptRemoteError, TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Text());
}

void TTextClient::sp_RemoteCanceled(int32_t APeerID) {
  Send(wire::TTextPacket::ptRemoteCanceled, TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Text());
}

void TTextClient::sp_RemoteAccepted(int32_t APeerID, int32_t ACode) {
  Send(wire::TTextPacket::ptRemoteAccepted,
       TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Int("code", ACode).Text());
}

void TTextClient::sp_EMailInquiry(const std::string& AEMail, const std::string& ADocID) {
  Send(wire::TTextPacket::ptEMailInquiry, TBody().Str("email", AEMail).Str("doc_id", ADocID).Text());
}

void TTextClient::sp_DeleteEMailInquiry(const std::string& ADocID) {
  Send(wire::TTextPacket::ptDeleteEMailInquiry, TBody().Str("doc_id", ADocID).Text());
}

// Sends a zero-length payload, not an empty JSON object; the test expects the body to be empty.
void TTextClient::sp_AskUserList() { Send(wire::TTextPacket::ptAskUserList, std::string()); }

void TTextClient::sp_AskUserList(int64_t ABefore, int32_t ACount) {
  foundation::TJsonData body;
  body.SetInt64s("before", ABefore);
  // A count of zero or less leaves the member out, so the body then carries only before.
  if (ACount > 0) body.SetIntegers("count", ACount);
  Send(wire::TTextPacket::ptAskUserList, body.Text());
}

void TTextClient::sp_Chat(int32_t AToID, const std::string& AMsg, int32_t AColor) {
  // The sender's user id comes from the login record, read under FLock; "@time" is sent as that
  // literal text.
  Send(wire::TTextPacket::ptChat, TBody()
                                .Int("to_id", AToID)
                                .Str("user_id", UserID())
                                .Str("time", "@time")
                                .Str("msg", AMsg)
                                .Int("color", AColor)
                                .Text());
}

void TTextClient::sp_Whisper(const std::string& AIDs, const std::string& AMsg, int32_t AColor) {
  Send(wire::TTextPacket::ptChat, TBody()
                                .Str("user_id", UserID())
                                .Str("to", AIDs)
                                .Str("time", "@time")
                                .Str("msg", AMsg)
                                .Int("color", AColor)
                                .Text());
}

void TTextClient::sp_UserStatus(const std::string& AStatus) {
  // Goes under the chat type rather than a separate status type, like sp_Whisper.
  Send(wire::TTextPacket::ptChat, TBody().Str("user_id", UserID()).Str("status", AStatus).Text());
}

void TTextClient::sp_CallSender() { Send(wire::TTextPacket::ptCallSender, TBody().Str("user_id", UserID()).Text()); }

void TTextClient::sp_KickOut(const std::string& AUserID) {
  Send(wire::TTextPacket::ptKickOut, TBody().Str("user_id", AUserID).Text());
}

void TTextClient::sp_UserLevel(const std::string& AUserID, int32_t AUserLevel) {
  Send(wire::TTextPacket::ptUserLevel, TBody().Str("user_id", AUserID).Int("user_level", AUserLevel).Text());
}

void TTextClient::sp_Mute(const std::string& AUserID, bool AMute) {
  Send(wire::TTextPacket::ptMute, TBody().Str("user_id", AUserID).Int("mute", AMute ? 1 : 0).Text());
}

void TTextClient::sp_Notice(const std::string& AMsg) {
  Send(wire::TTextPacket::ptNotice, TBody().Str("user_id", UserID()).Str("time", "@time").Str("msg", AMsg).Text());
}

void TTextClient::sp_AskChatHistory(const std::string& ADocID) {
  Send(wire::TTextPacket::ptAskChatHistory, TBody().Str("doc_id", ADocID).Text());
}

void TTextClient::on_Received(wire::TPacket APacket) {
  // Type 0 is dropped before decoding, so it yields neither a message nor a trace.
  if (APacket.Type() == uint8_t(wire::TTextPacket::ptNone)) return;
  auto decoded = wire::DecodeTextMessage(APacket.Type(), APacket.Text());
  // A body that is no JSON object reads as an empty one, as this client has always read it.
  if (!decoded && decoded.Error().ends_with(wire::kNoJsonObject)) decoded = wire::DecodeTextMessage(APacket.Type(), "");
  // Any other decode failure, such as the test's type 77, is traced with its type and error and is
  // not delivered.
  if (!decoded) {
    // Type bytes above the protocol's last type name nothing anyone handles.
    foundation::Trace(foundation::Format("TTextClient.on_Received - packet type %d dropped: %s", int(APacket.Type()),
                                         decoded.Error().c_str()));
    return;
  }
  wire::TTextMessage message = std::move(decoded).Value();
  // Set after decoding, so the type's name wins over any Code the body itself carried, as the
  // test's Chat with Code X shows.
  message.Json.SetValues("Code", wire::TextPacketName(APacket.Type()));
  switch (message.Type) {
    case wire::TTextPacket::ptConnectionID:
      // The only place the connection number is set; Connect does not clear it, so it holds the
      // previous connection's number until the new one arrives.
      FConnectionID.store(message.As<wire::TConnectionID>().ID);
      break;
    case wire::TTextPacket::ptOkLogin: {
      std::lock_guard lock(FLock);
      // The whole message is stored, Code included, replacing any earlier login record.
      FJsonData.SetText(message.Json.Text());
      break;
    }
    case wire::TTextPacket::ptUserLevel: {
      const auto& level = message.As<wire::TUserLevel>();
      std::lock_guard lock(FLock);
      // Only a level change for the logged-in user touches the record; one about another user is
      // still delivered but leaves UserLevel() unchanged.
      if (level.UserID == FJsonData.GetValues("user_id")) FJsonData.SetIntegers("user_level", level.UserLevel);
      break;
    }
    default:
      break;
  }
  // Fired after the state updates above, so a subscriber reading UserLevel or ConnectionID sees
  // the values from this packet.
  if (OnMessage) OnMessage(message);
}

}  // namespace velotap
