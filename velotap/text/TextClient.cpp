#include "TextClient.h"

#include <chrono>
#include <random>

#include <foundation/Trace.h>

namespace velotap {

using foundation::TJsonData;

namespace {

// The body layout the server was written against: {"a": 1, "b": "x"} with members in a fixed order.
class TBody {
 public:
  TBody& Int(const char* AName, int64_t AValue) {
    Name(AName);
    FText += std::to_string(AValue);
    return *this;
  }
  TBody& Str(const char* AName, const std::string& AValue) {
    Name(AName);
    foundation::WriteJsonString(AValue, FText);
    return *this;
  }
  std::string Text() const { return FText + "}"; }

 private:
  void Name(const char* AName) {
    FText += FText.size() > 1 ? ", \"" : "\"";
    FText += AName;
    FText += "\": ";
  }
  std::string FText = "{";
};

}  // namespace

TTextClient::TTextClient() {
  FSocket.SetUseNagel(true);
  FSocket.OnConnected = [this](TSuperSocketClient&) {
    if (OnSocketConnected) OnSocketConnected();
  };
  FSocket.OnDisconnected = [this](TSuperSocketClient&) {
    if (FDisconnectedFired.exchange(true)) return;
    if (OnSocketDisconnected) OnSocketDisconnected();
  };
  FSocket.OnError = [this](TSuperSocketClient&, int, const std::string&) {
    FDisconnectedFired.store(true);
    FSocket.Disconnect();
    if (OnSocketIsNotConnected) OnSocketIsNotConnected();
  };
  FSocket.OnReceived = [this](TSuperSocketClient&, const TPacket& APacket) { on_Received(APacket); };
}

TTextClient::~TTextClient() { FSocket.Terminate(); }

TTextClient& TTextClient::Obj() {
  static TTextClient* client = new TTextClient();  // lives until the process ends
  return *client;
}

void TTextClient::Connect(const std::string& AHost, int APort) {
  FDisconnectedFired.store(false);
  FSocket.Connect(AHost, APort);
}

void TTextClient::Disconnect() { FSocket.Disconnect(); }
void TTextClient::Terminate() { FSocket.Terminate(); }

void TTextClient::Send(TPacketType APacketType, const std::string& AText) {
  if (!FSocket.Connected()) return;
  TPacketPtr packet = GetPacket(uint8_t(APacketType), AText);
  if (!packet) {
    foundation::Trace("TTextClient.Send - " + PacketTypeName(uint8_t(APacketType)) + " not sent: the text is too long");
    return;
  }
  FSocket.Send(*packet);
}

std::string TTextClient::UserID() const {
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

int32_t TTextClient::LoginTag(int32_t AConnectionID) {
  // Re-seeded from the clock for every login, so that the high part changes each time.
  std::mt19937 random(uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  const int32_t high = int32_t(random() % uint32_t(kLoginTagModulus));
  return high * kLoginTagModulus + AConnectionID % kLoginTagModulus;
}

void TTextClient::sp_LoginStudent(const std::string& AUserID, const std::string& AUserPW) {
  Send(TPacketType::ptLoginStudent,
       TBody().Str("user_id", AUserID).Str("user_pw", AUserPW).Int("tag", LoginTag(ConnectionID())).Text());
}

void TTextClient::sp_LoginTeacher(const std::string& AUserID, const std::string& AUserPW) {
  Send(TPacketType::ptLoginTeacher,
       TBody().Str("user_id", AUserID).Str("user_pw", AUserPW).Int("tag", LoginTag(ConnectionID())).Text());
}

void TTextClient::sp_AskQuestion(const std::string& ADocID) {
  Send(TPacketType::ptAskQuestion, TBody().Str("doc_id", ADocID).Text());
}

void TTextClient::sp_TakeQuestion(int32_t AStudentID) {
  Send(TPacketType::ptTakeQuestion, TBody().Int("student_id", AStudentID).Text());
}

void TTextClient::sp_EndQuestion(int32_t APeerID) {
  Send(TPacketType::ptEndQuestion, TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Text());
}

void TTextClient::sp_AskRemote(int32_t APeerID) {
  Send(TPacketType::ptAskRemote, TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Text());
}

void TTextClient::sp_RemoteError(int32_t APeerID) {
  Send(TPacketType::ptRemoteError, TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Text());
}

void TTextClient::sp_RemoteCanceled(int32_t APeerID) {
  Send(TPacketType::ptRemoteCanceled, TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Text());
}

void TTextClient::sp_RemoteAccepted(int32_t APeerID, int32_t ACode) {
  Send(TPacketType::ptRemoteAccepted,
       TBody().Int("from_id", ConnectionID()).Int("to_id", APeerID).Int("code", ACode).Text());
}

void TTextClient::sp_EMailInquiry(const std::string& AEMail, const std::string& ADocID) {
  Send(TPacketType::ptEMailInquiry, TBody().Str("email", AEMail).Str("doc_id", ADocID).Text());
}

void TTextClient::sp_DeleteEMailInquiry(const std::string& ADocID) {
  Send(TPacketType::ptDeleteEMailInquiry, TBody().Str("doc_id", ADocID).Text());
}

void TTextClient::sp_AskUserList() { Send(TPacketType::ptAskUserList, std::string()); }

void TTextClient::sp_Chat(int32_t AToID, const std::string& AMsg, int32_t AColor) {
  Send(TPacketType::ptChat, TBody()
                                .Int("to_id", AToID)
                                .Str("user_id", UserID())
                                .Str("time", "@time")
                                .Str("msg", AMsg)
                                .Int("color", AColor)
                                .Text());
}

void TTextClient::sp_Whisper(const std::string& AIDs, const std::string& AMsg, int32_t AColor) {
  Send(TPacketType::ptChat, TBody()
                                .Str("user_id", UserID())
                                .Str("to", AIDs)
                                .Str("time", "@time")
                                .Str("msg", AMsg)
                                .Int("color", AColor)
                                .Text());
}

void TTextClient::sp_UserStatus(const std::string& AStatus) {
  Send(TPacketType::ptChat, TBody().Str("user_id", UserID()).Str("status", AStatus).Text());
}

void TTextClient::sp_CallSender() { Send(TPacketType::ptCallSender, TBody().Str("user_id", UserID()).Text()); }

void TTextClient::sp_KickOut(const std::string& AUserID) {
  Send(TPacketType::ptKickOut, TBody().Str("user_id", AUserID).Text());
}

void TTextClient::sp_UserLevel(const std::string& AUserID, int32_t AUserLevel) {
  Send(TPacketType::ptUserLevel, TBody().Str("user_id", AUserID).Int("user_level", AUserLevel).Text());
}

void TTextClient::sp_Mute(const std::string& AUserID, bool AMute) {
  Send(TPacketType::ptMute, TBody().Str("user_id", AUserID).Int("mute", AMute ? 1 : 0).Text());
}

void TTextClient::sp_Notice(const std::string& AMsg) {
  Send(TPacketType::ptNotice, TBody().Str("user_id", UserID()).Str("time", "@time").Str("msg", AMsg).Text());
}

void TTextClient::sp_AskChatHistory(const std::string& ADocID) {
  Send(TPacketType::ptAskChatHistory, TBody().Str("doc_id", ADocID).Text());
}

void TTextClient::on_Received(const TPacket& APacket) {
  if (APacket.PacketType == uint8_t(TPacketType::ptNone)) return;
  const std::string name = PacketTypeName(APacket.PacketType);
  if (name.empty()) {
    // Type bytes above the protocol's last type name nothing anyone handles.
    foundation::Trace(foundation::Format("TTextClient.on_Received - unknown packet type %d dropped",
                                         int(APacket.PacketType)));
    return;
  }
  TJsonData message(APacket.Text());
  message.SetValues("Code", name);
  if (name == "ConnectionID") {
    FConnectionID.store(message.GetIntegers("id"));
  } else if (name == "OkLogin") {
    std::lock_guard lock(FLock);
    FJsonData.SetText(message.Text());
  } else if (name == "UserLevel") {
    std::lock_guard lock(FLock);
    if (message.GetValues("user_id") == FJsonData.GetValues("user_id"))
      FJsonData.SetIntegers("user_level", message.GetIntegers("user_level"));
  }
  if (OnMessage) OnMessage(message);
}

}  // namespace velotap
